// Device contexts: their creation, attributes, coordinate spaces, saved
// states and clipping.

#include "platform/gdi/dc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/path.h"
#include "platform/gdi/pixels.h"

namespace vlx::platform::gdi {

// ---- matrices

bool TMatrix::Invert(TMatrix& out) const {
    // Gives false for a singular or non-finite determinant and then leaves out untouched. The
    // coefficients are read again after out has been partly written, so out must not be the matrix
    // being inverted.
    const double det = M11 * M22 - M12 * M21;
    if (det == 0 || !std::isfinite(det)) return false;
    out.M11 = M22 / det;
    out.M12 = -M12 / det;
    out.M21 = -M21 / det;
    out.M22 = M11 / det;
    // The new translation undoes the old one through the inverted coefficients, so these must be
    // set first. With M11 = 2 and Dx = 10 the inverse has M11 = 0.5 and Dx = -5: 10 maps to 30,
    // and 30 maps back to 15 - 5 = 10.
    out.Dx = -(Dx * out.M11 + Dy * out.M21);
    out.Dy = -(Dx * out.M12 + Dy * out.M22);
    return true;
}

// The length of a transformed unit step along x, so a rotation does not change it and a mirrored
// axis still gives a positive scale. M11 = 3 with M12 = 4 gives 5.
double TMatrix::ScaleX() const { return std::hypot(M11, M12); }
double TMatrix::ScaleY() const { return std::hypot(M21, M22); }

// Points are row vectors, so the product applies a first and b second. If a shifts by 5 and b
// doubles, the shift is doubled too and r.Dx is 10; with the arguments swapped it stays 5.
TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
    TMatrix r;
    r.M11 = a.M11 * b.M11 + a.M12 * b.M21;
    r.M12 = a.M11 * b.M12 + a.M12 * b.M22;
    r.M21 = a.M21 * b.M11 + a.M22 * b.M21;
    r.M22 = a.M21 * b.M12 + a.M22 * b.M22;
    r.Dx = a.Dx * b.M11 + a.Dy * b.M21 + b.Dx;
    r.Dy = a.Dx * b.M12 + a.Dy * b.M22 + b.Dy;
    return r;
}

namespace {

TMatrix FromXform(const XFORM& x) { return TMatrix{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }

// Narrows from double to float, so a transform read back may differ slightly from the matrix used
// for drawing.
XFORM ToXform(const TMatrix& m) {
    return XFORM{FLOAT(m.M11), FLOAT(m.M12), FLOAT(m.M21), FLOAT(m.M22), FLOAT(m.Dx), FLOAT(m.Dy)};
}

bool Finite(const XFORM& x) {
    return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) && std::isfinite(x.eM22) &&
           std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

// Null until a source is set; CreateDCW then makes a screen DC without attaching a surface.
std::atomic<TScreenSurfaceSource> gScreenSource{nullptr};

// Width and height are separate atomics. A reader running alongside SetScreenSize can see the new
// width with the old height.
std::atomic<int> gScreenWidth{1920};
std::atomic<int> gScreenHeight{1080};

}  // namespace

// ---- the screen

int ScreenDpi() {
    // Evaluated once, on the first call, so a later change of the environment has no effect. The
    // whole value must be a decimal number from 48 to 960; something like "120dpi" falls back to
    // 96 because of its trailing letters.
    static const int dpi = [] {
        const char* v = std::getenv("VLX_DPI");
        if (!v) return 96;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        return (end && *end == 0 && n >= 48 && n <= 960) ? int(n) : 96;
    }();
    return dpi;
}

SIZE ScreenSize() { return SIZE{gScreenWidth.load(), gScreenHeight.load()}; }

void SetScreenSize(int width, int height) {
    // A size out of range is ignored without a report, and the previous size stays in force.
    if (width <= 0 || height <= 0 || width > kMaxBitmapDimension || height > kMaxBitmapDimension) return;
    gScreenWidth = width;
    gScreenHeight = height;
}

int ScreenBitsPerPixel() { return 32; }

void SetScreenSurfaceSource(TScreenSurfaceSource source) { gScreenSource = source; }

// ---- device contexts

TDeviceContext::TDeviceContext(TType type) : TGdiObject(kKind), Type(type) {
    // The casts are unchecked, so each stock index has to name an object of the type it is cast
    // to.
    State.Pen = std::static_pointer_cast<TPen>(StockObject(BLACK_PEN));
    State.Brush = std::static_pointer_cast<TBrush>(StockObject(WHITE_BRUSH));
    State.Font = StockObject(SYSTEM_FONT);
    State.Palette = std::static_pointer_cast<TPalette>(StockObject(DEFAULT_PALETTE));
    // Only memory DCs start with a bitmap selected; the other types get their surface through
    // External.
    if (type == TType::Memory) State.Bitmap = StockBitmap();
    DpiX = DpiY = ScreenDpi();
}

TDeviceContext::~TDeviceContext() {
    // Saved states can hold bitmaps that are no longer current, so they are released too. The
    // comparison with this leaves alone a bitmap that is marked as selected into another DC.
    auto release = [this](const std::shared_ptr<TBitmap>& b) {
        if (b && b->SelectedInto == this) b->SelectedInto = nullptr;
    };
    release(State.Bitmap);
    for (const TState& s : Saved) release(s.Bitmap);
}

// Clears the bitmap's mark only when neither the current state nor a saved one still uses it.
// Callers must therefore update State and Saved first, as RestoreDC does; called earlier, it would
// find the bitmap still in use and keep the mark.
void TDeviceContext::ReleaseBitmap(const std::shared_ptr<TBitmap>& bitmap) {
    if (!bitmap || bitmap->SelectedInto != this) return;
    if (State.Bitmap == bitmap) return;
    for (const TState& s : Saved)
        if (s.Bitmap == bitmap) return;
    bitmap->SelectedInto = nullptr;
}

const TRegion& TDeviceContext::Clip() {
    // The result is cached and is in surface coordinates. Whoever changes the target, Origin,
    // VisRgn or State.ClipRgn must call ClipChanged, or drawing goes on with the old clip.
    if (ClipValid_) return Clip_;
    TBitmap* target = Target();
    if (!target) {
        // Without a target there is nothing to draw on, so the clip is empty.
        Clip_ = TRegion();
    } else {
        TRegion r(target->Surface.Bounds());
        if (VisRgn) r = TRegion::Combine(r, *VisRgn, RGN_AND);
        if (State.ClipRgn) {
            // ClipRgn is kept relative to the DC's origin, so a copy is moved onto the surface and
            // the stored region stays as it is. With Origin (100, 50), a clip starting at (0, 0)
            // starts at (100, 50) here.
            TRegion c = *State.ClipRgn;
            if (c.Offset(Origin.x, Origin.y)) {
                // When the area so far is one rectangle, intersecting with its bounds gives the
                // same result as the general combination.
                r = r.IsRect() ? c.Intersect(r.Bounds()) : TRegion::Combine(r, c, RGN_AND);
            } else {
                // A region that cannot be moved within the coordinate range clips everything away
                // rather than letting drawing through unclipped.
                r = TRegion();
            }
        }
        Clip_ = std::move(r);
    }
    ClipValid_ = true;
    return Clip_;
}

const TMatrix& TDeviceContext::ToDevice() {
    if (MatrixValid_) return Matrix_;
    const TState& s = State;
    // The window extents must not be zero. SetExtent refuses zeros and SetMapMode sets nonzero
    // ones, which is what makes this division valid.
    const double sx = double(s.ViewportExt.cx) / double(s.WindowExt.cx);
    const double sy = double(s.ViewportExt.cy) / double(s.WindowExt.cy);
    // Maps x to (x - WindowOrg) * scale + ViewportOrg. With WindowOrg 100, scale 2 and ViewportOrg
    // 10 the translation is 10 - 200 = -190, so 110 becomes 220 - 190 = 30.
    TMatrix page{sx, 0, 0, sy, s.ViewportOrg.x - s.WindowOrg.x * sx, s.ViewportOrg.y - s.WindowOrg.y * sy};
    // The world transform comes before the page mapping and counts only in advanced mode. Origin
    // is not part of this matrix; code that needs surface coordinates adds it afterwards.
    Matrix_ = s.GraphicsMode == GM_ADVANCED ? Multiply(s.World, page) : page;
    MatrixValid_ = true;
    return Matrix_;
}

POINT TDeviceContext::DevicePoint(int x, int y) {
    const TPointD p = ToDevice().Apply(x, y);
    // NaN becomes 0. The clamp comes before the cast because converting a double outside the range
    // of int64_t is undefined. Halves round upwards: 2.5 gives 3 and -1.5 gives -1.
    auto round = [](double v) {
        if (!(v == v)) return 0;
        return ClampCoord(int64_t(std::floor(std::clamp(v, -4.0 * kCoordLimit, 4.0 * kCoordLimit) + 0.5)));
    };
    return POINT{round(p.X), round(p.Y)};
}

COLORREF TDeviceContext::ResolveColor(COLORREF color) const {
    // The high byte tells how to read the rest: 0x01 is an index into the DC's palette, 0x10 an
    // index into the target's own colour table, and other values are taken as plain RGB with the
    // high byte dropped.
    switch (color >> 24) {
        case 0x01: {
            const size_t index = color & 0xFFFF;
            if (State.Palette && index < State.Palette->Entries.size()) {
                const PALETTEENTRY& e = State.Palette->Entries[index];
                return RGB(e.peRed, e.peGreen, e.peBlue);
            }
            // An index past the end of the palette, or a DC without one, resolves to black.
            return 0;
        }
        case 0x10: {
            const TBitmap* target = Target();
            // A raw index has meaning only on an indexed surface; on other targets the colour
            // resolves to black.
            if (target && target->Surface.Format.IsIndexed()) return RawToColor(target->Surface.Format, color & 0xFFFF);
            return 0;
        }
        default: return color & 0x00FFFFFF;
    }
}

COLORREF TDeviceContext::PenColor() const {
    const TPen* pen = State.Pen.get();
    if (!pen) return 0;
    return ResolveColor(pen->FollowsDcColor ? State.DcPenColor : pen->Color);
}

std::shared_ptr<TDeviceContext> DCOf(HDC hdc) { return Lookup<TDeviceContext>(hdc); }

HDC CreateSurfaceDC(std::shared_ptr<TBitmap> target, POINT origin, const TRegion* visible) {
    try {
        auto dc = std::make_shared<TDeviceContext>(TDeviceContext::TType::Window);
        dc->External = std::move(target);
        dc->Origin = origin;
        if (visible) dc->VisRgn = *visible;
        return RegisterAs<TDeviceContext, HDC>(std::move(dc));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Moves an existing window or screen DC over its surface; memory DCs are refused. A null visible
// region lifts the restriction instead of hiding the DC.
bool SetSurfaceDCGeometry(HDC hdc, POINT origin, const TRegion* visible) {
    auto dc = DCOf(hdc);
    if (!dc || dc->Type == TDeviceContext::TType::Memory) return false;
    dc->Origin = origin;
    if (visible) {
        dc->VisRgn = *visible;
    } else {
        dc->VisRgn.reset();
    }
    // The cached clip was built from the old Origin and VisRgn. The matrix contains neither, so it
    // stays valid.
    dc->ClipChanged();
    return true;
}

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

namespace {

bool IsDisplay(LPCWSTR s) {
    // Compares without regard to ASCII case. A shorter string fails at its terminator, so nothing
    // past it is read, and a longer one fails at the final test for the end.
    if (!s) return false;
    const char16_t* want = u"DISPLAY";
    for (; *want; ++s, ++want) {
        char16_t c = *s;
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        if (c != *want) return false;
    }
    return *s == 0;
}

HDC NewDC(TDeviceContext::TType type, int dpiX, int dpiY) {
    try {
        // The resolution is set before the DC is registered, so the handle never refers to one
        // with the constructor's default DPI in place of the requested one.
        auto dc = std::make_shared<TDeviceContext>(type);
        dc->DpiX = dpiX;
        dc->DpiY = dpiY;
        return RegisterAs<TDeviceContext, HDC>(std::move(dc));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The extents a fixed mapping mode gives: logical units per ten inches.
int UnitsPerInchTimes10(int mode) {
    switch (mode) {
        case MM_LOMETRIC: return 2540;
        case MM_HIMETRIC: return 25400;
        case MM_LOENGLISH: return 1000;
        case MM_HIENGLISH: return 10000;
        case MM_TWIPS: return 14400;
        // Zero must not reach the extents, where it would become a divisor. SetMapMode handles
        // MM_TEXT and MM_ANISOTROPIC before asking, and asks for the metric units in place of
        // MM_ISOTROPIC.
        default: return 0;
    }
}

// Makes one logical unit the same length on both axes.
void FixIsotropic(TDeviceContext::TState& s) {
    if (s.MapMode != MM_ISOTROPIC) return;
    // The axis with the larger scale has its viewport extent reduced to match the other. With a
    // 100 x 100 window and a 300 x 200 viewport the scales are 3 and 2, so the viewport width
    // becomes 100 * 2 = 200.
    const double xr = std::fabs(double(s.ViewportExt.cx) / s.WindowExt.cx);
    const double yr = std::fabs(double(s.ViewportExt.cy) / s.WindowExt.cy);
    // The lower limit of 1 keeps a very small extent from rounding to zero. The sign is put back
    // afterwards, so a flipped axis stays flipped.
    auto fit = [](double v) { return LONG(std::clamp(std::floor(v + 0.5), 1.0, double(kCoordLimit))); };
    if (xr < yr) {
        const LONG v = fit(std::fabs(double(s.WindowExt.cy)) * xr);
        s.ViewportExt.cy = s.ViewportExt.cy < 0 ? -v : v;
    } else if (yr < xr) {
        const LONG v = fit(std::fabs(double(s.WindowExt.cx)) * yr);
        s.ViewportExt.cx = s.ViewportExt.cx < 0 ? -v : v;
    }
}

RECT LogicalToDeviceBox(TDeviceContext& dc, int left, int top, int right, int bottom) {
    // Two opposite corners are enough while the axes stay aligned, and the min and max put a
    // mirrored rectangle in order. Under rotation or shear the other two corners can stick out
    // further, and the result is the bounding box, larger than the shape itself.
    const POINT a = dc.DevicePoint(left, top), b = dc.DevicePoint(right, bottom);
    RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (!dc.ToDevice().AxisAligned()) {
        const POINT c = dc.DevicePoint(right, top), d = dc.DevicePoint(left, bottom);
        r.left = std::min({r.left, c.x, d.x});
        r.top = std::min({r.top, c.y, d.y});
        r.right = std::max({r.right, c.x, d.x});
        r.bottom = std::max({r.bottom, c.y, d.y});
    }
    return r;
}

// Everything, for combining with a DC that has no clip region yet. It
// keeps half the coordinate range, so that the region can still be moved
// by the origin of a window's DC: at the full range the move fails and the
// clip becomes empty, and a window that excluded one child painted nothing.
TRegion Everything() { return TRegion(RECT{-kCoordLimit / 2, -kCoordLimit / 2, kCoordLimit / 2, kCoordLimit / 2}); }

// Goes through Clip, so a region changed just before is combined with the surface and visible
// region. Callers must invalidate the cache first, or they report the type of the old clip.
int ClipResult(TDeviceContext& dc) { return dc.Clip().Type(); }

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
    int dpiX = ScreenDpi(), dpiY = dpiX;
    if (hdc) {
        auto ref = DCOf(hdc);
        // A handle that does not resolve is an error; only a null handle means the screen's
        // resolution.
        if (!ref) return nullptr;
        dpiX = ref->DpiX;
        dpiY = ref->DpiY;
    }
    return NewDC(TDeviceContext::TType::Memory, dpiX, dpiY);
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void*) {
    // The device name counts only when no driver name is given.
    if (IsDisplay(driver) || (!driver && IsDisplay(device))) {
        const int dpi = ScreenDpi();
        const HDC hdc = NewDC(TDeviceContext::TType::Screen, dpi, dpi);
        TScreenSurface surface;
        // The surface is optional: when the source is not set, fails or has no image, the DC is
        // still returned and can answer queries about its metrics.
        if (const auto source = gScreenSource.load(); hdc && source && source(surface) && surface.Image) {
            auto dc = DCOf(hdc);
            dc->External = std::move(surface.Image);
            dc->Origin = surface.Origin;
            dc->ClipChanged();
        }
        return hdc;
    }
    return nullptr;
}

BOOL DeleteDC(HDC hdc) {
    // The lookup guards the removal: a handle that does not resolve to a DC is not unregistered
    // here.
    if (!DCOf(hdc)) return FALSE;
    UnregisterObject(hdc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = DCOf(hdc);
    if (!dc) return 0;
    const SIZE screen = ScreenSize();
    // Physical size follows from pixels and DPI: 1920 pixels at 96 DPI are 1920 * 25.4 / 96 = 508
    // mm. The screen's size is used for memory DCs too, not that of their bitmap.
    auto mm = [](int pixels, int dpi) { return int(std::floor(pixels * 25.4 / dpi + 0.5)); };
    switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return DT_RASDISPLAY;
        case HORZSIZE: return mm(screen.cx, dc->DpiX);
        case VERTSIZE: return mm(screen.cy, dc->DpiY);
        case HORZRES:
        case DESKTOPHORZRES: return screen.cx;
        case VERTRES:
        case DESKTOPVERTRES: return screen.cy;
        case BITSPIXEL: return ScreenBitsPerPixel();
        case PLANES: return 1;
        case NUMBRUSHES:
        case NUMPENS:
        case NUMCOLORS: return -1;
        case CURVECAPS:
            return CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_WIDESTYLED | CC_INTERIORS |
                   CC_ROUNDRECT;
        case LINECAPS: return LC_POLYLINE | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
        case POLYGONALCAPS:
            return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED | PC_WIDESTYLED |
                   PC_INTERIORS;
        case CLIPCAPS: return CP_RECTANGLE;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
                   RC_FLOODFILL | RC_STRETCHDIB;
        case ASPECTX:
        case ASPECTY: return 36;
        // The diagonal of a square pixel whose sides are 36: 36 * 1.414 is about 51.
        case ASPECTXY: return 51;
        case LOGPIXELSX: return dc->DpiX;
        case LOGPIXELSY: return dc->DpiY;
        case COLORRES: return 24;
        case VREFRESH: return 60;
        case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
        default: return 0;
    }
}

int SaveDC(HDC hdc) {
    auto dc = DCOf(hdc);
    // The depth limit stops a caller that saves without restoring from using memory without bound.
    if (!dc || dc->Saved.size() >= 4096) return 0;
    RecordCall(*dc, EMR_SAVEDC, {});
    // Only State is saved. Origin, VisRgn, External and the DPI lie outside it, so RestoreDC does
    // not bring back their old values.
    dc->Saved.push_back(dc->State);
    return int(dc->Saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    const int depth = int(dc->Saved.size());
    // Levels count from 1, and a negative number counts back from the newest. With three saved
    // states, -1 means level 3 and -3 means level 1; 0 is refused by the range check.
    const int level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
    if (level < 1 || level > depth) return FALSE;
    // Recorded as a relative level, so that playback does not depend on how many states the
    // playing DC had already saved. Level 1 of 3 is written as 1 - 3 - 1 = -3.
    RecordCall(*dc, EMR_RESTOREDC, {level - depth - 1});
    // Collects the bitmaps of the states about to vanish: the current one and those saved after
    // the chosen level. The chosen state, at index level - 1, is left out because it becomes the
    // current one.
    std::vector<std::shared_ptr<TBitmap>> held;
    held.push_back(dc->State.Bitmap);
    for (int i = level; i < depth; ++i) held.push_back(dc->Saved[size_t(i)].Bitmap);
    dc->State = std::move(dc->Saved[size_t(level - 1)]);
    dc->Saved.resize(size_t(level - 1));
    // Must come after State and Saved have their final contents, because ReleaseBitmap searches
    // them to see whether a bitmap is still used. held keeps the bitmaps alive until then.
    for (const auto& b : held) dc->ReleaseBitmap(b);
    dc->ClipChanged();
    dc->TransformChanged();
    return TRUE;
}

BOOL GdiFlush() { return TRUE; }  // drawing reaches memory before each call returns

DWORD GdiSetBatchLimit(DWORD) { return 1; }

// ---- attributes

#define VLX_DC_OR(fail)   \
    auto dc = DCOf(hdc);  \
    if (!dc) return fail; \
    TDeviceContext::TState& s = dc->State

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    // The macro returns the given value for a bad handle; otherwise it declares dc and the
    // reference s. The reference points into the DC, which the shared pointer dc keeps alive until
    // the function returns.
    VLX_DC_OR(CLR_INVALID);
    RecordCall(*dc, EMR_SETTEXTCOLOR, {int32_t(color)});
    return std::exchange(s.TextColor, color);
}
COLORREF GetTextColor(HDC hdc) {
    VLX_DC_OR(CLR_INVALID);
    return s.TextColor;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    VLX_DC_OR(CLR_INVALID);
    RecordCall(*dc, EMR_SETBKCOLOR, {int32_t(color)});
    return std::exchange(s.BkColor, color);
}
COLORREF GetBkColor(HDC hdc) {
    VLX_DC_OR(CLR_INVALID);
    return s.BkColor;
}
int SetBkMode(HDC hdc, int mode) {
    VLX_DC_OR(0);
    // The check comes before the recording, so a refused mode leaves neither a record nor a
    // changed state. The other setters with a limited range follow the same order.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    RecordCall(*dc, EMR_SETBKMODE, {mode});
    return std::exchange(s.BkMode, mode);
}
int GetBkMode(HDC hdc) {
    VLX_DC_OR(0);
    return s.BkMode;
}
int SetROP2(HDC hdc, int rop2) {
    VLX_DC_OR(0);
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    RecordCall(*dc, EMR_SETROP2, {rop2});
    return std::exchange(s.Rop2, rop2);
}
int GetROP2(HDC hdc) {
    VLX_DC_OR(0);
    return s.Rop2;
}
int SetPolyFillMode(HDC hdc, int mode) {
    VLX_DC_OR(0);
    if (mode != ALTERNATE && mode != WINDING) return 0;
    RecordCall(*dc, EMR_SETPOLYFILLMODE, {mode});
    return std::exchange(s.PolyFillMode, mode);
}
int GetPolyFillMode(HDC hdc) {
    VLX_DC_OR(0);
    return s.PolyFillMode;
}
int SetStretchBltMode(HDC hdc, int mode) {
    VLX_DC_OR(0);
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    RecordCall(*dc, EMR_SETSTRETCHBLTMODE, {mode});
    return std::exchange(s.StretchMode, mode);
}
int GetStretchBltMode(HDC hdc) {
    VLX_DC_OR(0);
    return s.StretchMode;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
    VLX_DC_OR(FALSE);
    RecordCall(*dc, EMR_SETBRUSHORGEX, {x, y});
    if (previous) *previous = s.BrushOrg;
    s.BrushOrg = POINT{x, y};
    return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* origin) {
    VLX_DC_OR(FALSE);
    if (!origin) return FALSE;
    *origin = s.BrushOrg;
    return TRUE;
}
int SetArcDirection(HDC hdc, int direction) {
    VLX_DC_OR(0);
    if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE) return 0;
    RecordCall(*dc, EMR_SETARCDIRECTION, {direction});
    return std::exchange(s.ArcDirection, direction);
}
int GetArcDirection(HDC hdc) {
    VLX_DC_OR(0);
    return s.ArcDirection;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    VLX_DC_OR(GDI_ERROR);
    RecordCall(*dc, EMR_SETTEXTALIGN, {int32_t(align)});
    return std::exchange(s.TextAlign, align);
}
UINT GetTextAlign(HDC hdc) {
    VLX_DC_OR(GDI_ERROR);
    return s.TextAlign;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
    VLX_DC_OR(CLR_INVALID);
    return std::exchange(s.DcBrushColor, color);
}
COLORREF GetDCBrushColor(HDC hdc) {
    VLX_DC_OR(CLR_INVALID);
    return s.DcBrushColor;
}
// PenColor takes this value only while the selected pen has FollowsDcColor set; a pen with its own
// colour ignores it.
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
    VLX_DC_OR(CLR_INVALID);
    return std::exchange(s.DcPenColor, color);
}
COLORREF GetDCPenColor(HDC hdc) {
    VLX_DC_OR(CLR_INVALID);
    return s.DcPenColor;
}
BOOL GetDCOrgEx(HDC hdc, POINT* origin) {
    VLX_DC_OR(FALSE);
    (void)s;
    if (!origin) return FALSE;
    *origin = dc->Origin;
    return TRUE;
}
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    VLX_DC_OR(FALSE);
    RecordCall(*dc, EMR_MOVETOEX, {x, y});
    // An open path is told about the move as well, since the current position alone would not tell
    // it that a new figure begins.
    if (TPath* path = OpenPath(*dc)) path->MoveTo();
    if (previous) *previous = s.CurPos;
    // Kept in logical units, so a later change of mapping moves the device point it stands for.
    s.CurPos = POINT{x, y};
    return TRUE;
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
    VLX_DC_OR(FALSE);
    if (!position) return FALSE;
    *position = s.CurPos;
    return TRUE;
}

// ---- coordinate spaces

int SetMapMode(HDC hdc, int mode) {
    VLX_DC_OR(0);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    RecordCall(*dc, EMR_SETMAPMODE, {mode});
    const int old = s.MapMode;
    // Setting the same mode again keeps the current extents, except for MM_ISOTROPIC, whose
    // extents are reset to the metric ones. The call has been recorded by now even if nothing
    // changes.
    if (mode == old && mode != MM_ISOTROPIC) return old;
    if (mode == MM_TEXT) {
        s.WindowExt = SIZE{1, 1};
        s.ViewportExt = SIZE{1, 1};
    } else if (mode != MM_ANISOTROPIC) {
        // Fixed units, y growing upwards; isotropic starts from the metric one.
        const int units = UnitsPerInchTimes10(mode == MM_ISOTROPIC ? MM_LOMETRIC : mode);
        // Ten inches in logical units over ten inches in pixels. For MM_LOMETRIC at 96 DPI that is
        // 2540 over 960, so 254 units cover 96 pixels. MM_ANISOTROPIC skips this and keeps the
        // extents it finds.
        s.WindowExt = SIZE{units, units};
        s.ViewportExt = SIZE{dc->DpiX * 10, -dc->DpiY * 10};
    }
    // Must be set before FixIsotropic, which does nothing unless the state is already in
    // MM_ISOTROPIC. It evens out the scales when DpiX and DpiY differ.
    s.MapMode = mode;
    FixIsotropic(s);
    dc->TransformChanged();
    return old;
}

int GetMapMode(HDC hdc) {
    VLX_DC_OR(0);
    return s.MapMode;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
    VLX_DC_OR(FALSE);
    if (previous) *previous = s.WindowOrg;
    s.WindowOrg = POINT{ClampCoord(x), ClampCoord(y)};
    // Records the origin after clamping, so playback uses the value that was really set.
    RecordCall(*dc, EMR_SETWINDOWORGEX, {s.WindowOrg.x, s.WindowOrg.y});
    dc->TransformChanged();
    return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, POINT* origin) {
    VLX_DC_OR(FALSE);
    if (!origin) return FALSE;
    *origin = s.WindowOrg;
    return TRUE;
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
    VLX_DC_OR(FALSE);
    if (previous) *previous = s.WindowOrg;
    // The sum is formed in 64 bits because adding two ints could overflow before the clamp. The
    // record holds the resulting absolute origin, not the offset.
    s.WindowOrg = POINT{ClampCoord(int64_t(s.WindowOrg.x) + dx), ClampCoord(int64_t(s.WindowOrg.y) + dy)};
    RecordCall(*dc, EMR_SETWINDOWORGEX, {s.WindowOrg.x, s.WindowOrg.y});
    dc->TransformChanged();
    return TRUE;
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
    VLX_DC_OR(FALSE);
    if (previous) *previous = s.ViewportOrg;
    s.ViewportOrg = POINT{ClampCoord(x), ClampCoord(y)};
    RecordCall(*dc, EMR_SETVIEWPORTORGEX, {s.ViewportOrg.x, s.ViewportOrg.y});
    dc->TransformChanged();
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
    VLX_DC_OR(FALSE);
    if (!origin) return FALSE;
    *origin = s.ViewportOrg;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
    VLX_DC_OR(FALSE);
    if (previous) *previous = s.ViewportOrg;
    s.ViewportOrg = POINT{ClampCoord(int64_t(s.ViewportOrg.x) + dx), ClampCoord(int64_t(s.ViewportOrg.y) + dy)};
    RecordCall(*dc, EMR_SETVIEWPORTORGEX, {s.ViewportOrg.x, s.ViewportOrg.y});
    dc->TransformChanged();
    return TRUE;
}

namespace {

// extent must refer to WindowExt or ViewportExt inside dc.State, because FixIsotropic reads the
// new value from there. previous is filled even when the call then changes nothing or fails.
bool SetExtent(TDeviceContext& dc, SIZE& extent, int x, int y, SIZE* previous) {
    if (previous) *previous = extent;
    const int mode = dc.State.MapMode;
    if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) return true;  // fixed by the mode
    if (x == 0 || y == 0) return false;
    extent = SIZE{std::clamp(x, -kCoordLimit, kCoordLimit), std::clamp(y, -kCoordLimit, kCoordLimit)};
    // Adjusts the viewport even when the window extent was set, so order matters in isotropic
    // mode. With a 200 x 100 window, setting the viewport to 300 x 200 gives 300 x 150; a viewport
    // already cut to 200 x 200 for a 100 x 100 window ends at 200 x 100 instead.
    FixIsotropic(dc.State);
    dc.TransformChanged();
    return true;
}

bool ScaleExtent(TDeviceContext& dc, SIZE& extent, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous) {
    if (xDenom == 0 || yDenom == 0) return false;
    // The product of two 32-bit values fits in 64 bits. The division drops the fraction, so 100 *
    // 1 / 200 gives 0, which SetExtent refuses when the mode lets extents change.
    const int64_t x = int64_t(extent.cx) * xNum / xDenom, y = int64_t(extent.cy) * yNum / yDenom;
    return SetExtent(dc, extent, int(std::clamp<int64_t>(x, -kCoordLimit, kCoordLimit)),
                     int(std::clamp<int64_t>(y, -kCoordLimit, kCoordLimit)), previous);
}

}  // namespace

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
    VLX_DC_OR(FALSE);
    // Zero extents stay out of the metafile. In a mode with fixed extents the call is still
    // recorded, although it leaves the DC as it was.
    if (x != 0 && y != 0) RecordCall(*dc, EMR_SETWINDOWEXTEX, {x, y});
    return SetExtent(*dc, s.WindowExt, x, y, previous) ? TRUE : FALSE;
}
BOOL GetWindowExtEx(HDC hdc, SIZE* extent) {
    VLX_DC_OR(FALSE);
    if (!extent) return FALSE;
    *extent = s.WindowExt;
    return TRUE;
}
BOOL ScaleWindowExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous) {
    VLX_DC_OR(FALSE);
    if (xDenom != 0 && yDenom != 0) RecordCall(*dc, EMR_SCALEWINDOWEXTEX, {xNum, xDenom, yNum, yDenom});
    return ScaleExtent(*dc, s.WindowExt, xNum, xDenom, yNum, yDenom, previous) ? TRUE : FALSE;
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
    VLX_DC_OR(FALSE);
    if (x != 0 && y != 0) RecordCall(*dc, EMR_SETVIEWPORTEXTEX, {x, y});
    return SetExtent(*dc, s.ViewportExt, x, y, previous) ? TRUE : FALSE;
}
BOOL GetViewportExtEx(HDC hdc, SIZE* extent) {
    VLX_DC_OR(FALSE);
    if (!extent) return FALSE;
    *extent = s.ViewportExt;
    return TRUE;
}
BOOL ScaleViewportExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous) {
    VLX_DC_OR(FALSE);
    if (xDenom != 0 && yDenom != 0) RecordCall(*dc, EMR_SCALEVIEWPORTEXTEX, {xNum, xDenom, yNum, yDenom});
    return ScaleExtent(*dc, s.ViewportExt, xNum, xDenom, yNum, yDenom, previous) ? TRUE : FALSE;
}

int SetGraphicsMode(HDC hdc, int mode) {
    VLX_DC_OR(0);
    // Going back to compatible mode demands an exact identity, so the caller has to reset the
    // world transform first. No transform can therefore lie hidden in the state while ToDevice
    // ignores it.
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
    if (mode == GM_COMPATIBLE) {
        const TMatrix& w = s.World;
        // Leaving advanced mode needs the identity transform.
        if (w.M11 != 1 || w.M12 != 0 || w.M21 != 0 || w.M22 != 1 || w.Dx != 0 || w.Dy != 0) return 0;
    }
    const int old = std::exchange(s.GraphicsMode, mode);
    dc->TransformChanged();
    return old;
}
int GetGraphicsMode(HDC hdc) {
    VLX_DC_OR(0);
    return s.GraphicsMode;
}
BOOL SetWorldTransform(HDC hdc, const XFORM* xform) {
    VLX_DC_OR(FALSE);
    if (!xform || s.GraphicsMode != GM_ADVANCED || !Finite(*xform)) return FALSE;
    const TMatrix m = FromXform(*xform);
    TMatrix inverse;
    // The inverse itself is thrown away; computing it proves that the matrix can be inverted,
    // which DPtoLP and GetClipBox need for the way back.
    if (!m.Invert(inverse)) return FALSE;
    if (dc->Recorder) dc->Recorder->Transform(*dc, EMR_SETWORLDTRANSFORM, *xform, 0);
    s.World = m;
    dc->TransformChanged();
    return TRUE;
}
BOOL GetWorldTransform(HDC hdc, XFORM* xform) {
    VLX_DC_OR(FALSE);
    if (!xform) return FALSE;
    *xform = ToXform(s.World);
    return TRUE;
}
BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) {
    VLX_DC_OR(FALSE);
    if (s.GraphicsMode != GM_ADVANCED) return FALSE;
    TMatrix m;
    switch (mode) {
        // Leaves m at its default and ignores xform, which may be null here; the recorder then
        // gets an explicit identity.
        case MWT_IDENTITY: break;
        case MWT_LEFTMULTIPLY:
            if (!xform || !Finite(*xform)) return FALSE;
            // The new transform acts before the existing one here and after it in the right-hand
            // case. With a world scale of 2 and a new shift of 5, the left product shifts by 10
            // and the right one by 5.
            m = Multiply(FromXform(*xform), s.World);
            break;
        case MWT_RIGHTMULTIPLY:
            if (!xform || !Finite(*xform)) return FALSE;
            m = Multiply(s.World, FromXform(*xform));
            break;
        default: return FALSE;
    }
    TMatrix inverse;
    // Tests the product, so a singular argument is caught as well. World and the metafile stay
    // unchanged on failure.
    if (!m.Invert(inverse)) return FALSE;
    if (dc->Recorder)
        dc->Recorder->Transform(*dc, EMR_MODIFYWORLDTRANSFORM, xform ? *xform : XFORM{1, 0, 0, 1, 0, 0}, mode);
    s.World = m;
    dc->TransformChanged();
    return TRUE;
}
BOOL CombineTransform(XFORM* result, const XFORM* first, const XFORM* second) {
    // The product is complete before result is written, so result may be the same object as first
    // or second.
    if (!result || !first || !second) return FALSE;
    *result = ToXform(Multiply(FromXform(*first), FromXform(*second)));
    return TRUE;
}
BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    VLX_DC_OR(FALSE);
    (void)s;
    if (count < 0 || (count > 0 && !points)) return FALSE;
    // Converts in place, relative to the DC's origin; Origin is not added.
    for (int i = 0; i < count; ++i) points[i] = dc->DevicePoint(points[i].x, points[i].y);
    return TRUE;
}
// Rounding makes the round trip inexact. In MM_LOMETRIC at 96 DPI one unit is 0.378 pixels, which
// LPtoDP rounds to 0, and this function turns that back into 0.
BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    VLX_DC_OR(FALSE);
    (void)s;
    if (count < 0 || (count > 0 && !points)) return FALSE;
    TMatrix inverse;
    if (!dc->ToDevice().Invert(inverse)) return FALSE;
    for (int i = 0; i < count; ++i) {
        const TPointD p = inverse.Apply(points[i].x, points[i].y);
        points[i] =
                POINT{ClampCoord(int64_t(std::floor(std::clamp(p.X, -4.0 * kCoordLimit, 4.0 * kCoordLimit) + 0.5))),
                      ClampCoord(int64_t(std::floor(std::clamp(p.Y, -4.0 * kCoordLimit, 4.0 * kCoordLimit) + 0.5)))};
    }
    return TRUE;
}

// ---- clipping

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    VLX_DC_OR(ERROR);
    if (mode < RGN_AND || mode > RGN_COPY) return ERROR;
    if (!region) {
        // A null region means no clip at all, which only makes sense as a replacement.
        if (mode != RGN_COPY) return ERROR;
        if (dc->Recorder) dc->Recorder->ClipRegion(*dc, nullptr, mode);
        s.ClipRgn.reset();
        dc->ClipChanged();
        return ClipResult(*dc);
    }
    auto r = Lookup<TRegionObject>(region);
    if (!r) return ERROR;
    if (dc->Recorder) dc->Recorder->ClipRegion(*dc, &r->Region, mode);
    try {
        if (mode == RGN_COPY) {
            s.ClipRgn = r->Region;
        } else {
            // A DC without a clip behaves as if its clip covered everything, so RGN_AND yields the
            // region itself and RGN_DIFF the rest of the plane. The region is taken in device
            // units, without the mapping.
            const TRegion current = s.ClipRgn ? *s.ClipRgn : Everything();
            s.ClipRgn = TRegion::Combine(current, r->Region, mode);
        }
    } catch (const std::bad_alloc&) {
        return ERROR;
    }
    // Has to precede ClipResult, which would otherwise return the type of the cached clip.
    dc->ClipChanged();
    return ClipResult(*dc);
}

int GetClipRgn(HDC hdc, HRGN region) {
    VLX_DC_OR(-1);
    auto r = Lookup<TRegionObject>(region);
    if (!r) return -1;
    // Only the clip set by the application is reported, not the visible region. With none set the
    // result is 0 and the caller's region keeps its contents.
    if (!s.ClipRgn) return 0;
    r->Region = *s.ClipRgn;
    return 1;
}

int GetClipBox(HDC hdc, RECT* rect) {
    VLX_DC_OR(ERROR);
    (void)s;
    if (!rect) return ERROR;
    const TRegion& clip = dc->Clip();
    if (clip.IsEmpty()) {
        *rect = RECT{};
        return NULLREGION;
    }
    RECT b = clip.Bounds();
    // Takes the box from surface coordinates back to the DC's own, undoing the shift made in Clip,
    // before the inverse mapping to logical units.
    OffsetRect(&b, -dc->Origin.x, -dc->Origin.y);
    TMatrix inverse;
    if (!dc->ToDevice().Invert(inverse)) return ERROR;
    // All four corners are mapped because a rotation can make any of them the extreme one; min and
    // max also put a mirrored axis back in order.
    const TPointD a = inverse.Apply(b.left, b.top), c = inverse.Apply(b.right, b.bottom);
    const TPointD d = inverse.Apply(b.right, b.top), e = inverse.Apply(b.left, b.bottom);
    auto round = [](double v) {
        return ClampCoord(int64_t(std::floor(std::clamp(v, -4.0 * kCoordLimit, 4.0 * kCoordLimit) + 0.5)));
    };
    rect->left = round(std::min({a.X, c.X, d.X, e.X}));
    rect->right = round(std::max({a.X, c.X, d.X, e.X}));
    rect->top = round(std::min({a.Y, c.Y, d.Y, e.Y}));
    rect->bottom = round(std::max({a.Y, c.Y, d.Y, e.Y}));
    // The type describes the clip itself, so a complex region is reported as such although rect
    // holds only its bounds.
    return clip.Type();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    VLX_DC_OR(ERROR);
    RecordCall(*dc, EMR_INTERSECTCLIPRECT, {left, top, right, bottom});
    // The record keeps logical coordinates, while the clip is stored in device units and so stays
    // put when the mapping changes later.
    const RECT r = LogicalToDeviceBox(*dc, left, top, right, bottom);
    s.ClipRgn = s.ClipRgn ? s.ClipRgn->Intersect(r) : TRegion(r);
    dc->ClipChanged();
    return ClipResult(*dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    VLX_DC_OR(ERROR);
    RecordCall(*dc, EMR_EXCLUDECLIPRECT, {left, top, right, bottom});
    const RECT r = LogicalToDeviceBox(*dc, left, top, right, bottom);
    // Subtracting needs something to subtract from, so a missing clip is replaced by Everything;
    // IntersectClipRect can simply take the rectangle.
    s.ClipRgn = TRegion::Combine(s.ClipRgn ? *s.ClipRgn : Everything(), TRegion(r), RGN_DIFF);
    dc->ClipChanged();
    return ClipResult(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    VLX_DC_OR(ERROR);
    RecordCall(*dc, EMR_OFFSETCLIPRGN, {dx, dy});
    if (s.ClipRgn) {
        const TMatrix& m = dc->ToDevice();
        // The offset is a distance, so only the scale and its sign apply, not the translation. In
        // MM_LOMETRIC at 96 DPI a dy of 10 gives -3.78, which rounds to -4: upwards on the device.
        const int ddx = ClampCoord(int64_t(std::floor(dx * m.M11 + 0.5)));
        const int ddy = ClampCoord(int64_t(std::floor(dy * m.M22 + 0.5)));
        if (!s.ClipRgn->Offset(ddx, ddy)) return ERROR;
        dc->ClipChanged();
    }
    return ClipResult(*dc);
}

BOOL PtVisible(HDC hdc, int x, int y) {
    VLX_DC_OR(FALSE);
    (void)s;
    const POINT p = dc->DevicePoint(x, y);
    // DevicePoint is relative to the DC and Clip to the surface, so Origin is added before the two
    // are compared.
    return dc->Clip().Contains(p.x + dc->Origin.x, p.y + dc->Origin.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    VLX_DC_OR(FALSE);
    (void)s;
    if (!rect) return FALSE;
    // Tests the bounding box, so under a rotation a rectangle can count as visible when only a
    // corner of its box touches the clip.
    RECT r = LogicalToDeviceBox(*dc, rect->left, rect->top, rect->right, rect->bottom);
    OffsetRect(&r, dc->Origin.x, dc->Origin.y);
    return dc->Clip().Intersects(r) ? TRUE : FALSE;
}
