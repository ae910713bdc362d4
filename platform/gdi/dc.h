#pragma once
// Device contexts. A DC draws into a target surface: the bitmap selected
// into a memory DC, or (for window and screen DCs, which the window manager
// makes with CreateSurfaceDC) an image that the DC shares. Device
// coordinates of the DC are offset by Origin within the target, and
// everything drawn is clipped to the target, to the visible region the
// window manager gives, and to the application's clip region.

#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/region.h"

namespace vlx::platform::gdi {

class TMetaRecorder;  // metafile_record.h
class TPath;          // path.h

// An affine map: x' = x M11 + y M21 + Dx, y' = x M12 + y M22 + Dy.
struct TMatrix {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    TPointD Apply(double x, double y) const { return {x * M11 + y * M21 + Dx, x * M12 + y * M22 + Dy}; }
    bool AxisAligned() const { return M12 == 0 && M21 == 0; }
    bool Invert(TMatrix& out) const;
    // The length a unit of x and of y becomes, for pen widths and tolerances.
    double ScaleX() const;
    double ScaleY() const;
};
TMatrix Multiply(const TMatrix& first, const TMatrix& second);  // first, then second

class TDeviceContext final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::DC;
    enum class TType { Memory, Screen, Window, Info };

    explicit TDeviceContext(TType type);
    ~TDeviceContext() override;

    // Everything SaveDC keeps.
    struct TState {
        std::shared_ptr<TPen> Pen;
        std::shared_ptr<TBrush> Brush;
        std::shared_ptr<TGdiObject> Font;  // text output's slot
        std::shared_ptr<TPalette> Palette;
        std::shared_ptr<TBitmap> Bitmap;  // memory DCs
        COLORREF TextColor = 0;
        COLORREF BkColor = 0xFFFFFF;
        int BkMode = OPAQUE;
        int Rop2 = R2_COPYPEN;
        int PolyFillMode = ALTERNATE;
        int StretchMode = BLACKONWHITE;
        int ArcDirection = AD_COUNTERCLOCKWISE;
        UINT TextAlign = 0;
        POINT BrushOrg{};
        POINT CurPos{};
        COLORREF DcBrushColor = 0xFFFFFF;
        COLORREF DcPenColor = 0;
        int MapMode = MM_TEXT;
        POINT WindowOrg{}, ViewportOrg{};
        SIZE WindowExt{1, 1}, ViewportExt{1, 1};
        int GraphicsMode = GM_COMPATIBLE;
        TMatrix World;
        std::optional<TRegion> ClipRgn;  // device units of this DC
    };

    const TType Type;
    TState State;
    std::vector<TState> Saved;

    std::shared_ptr<TBitmap> External;  // target of window and screen DCs
    POINT Origin{};                     // DC device (0, 0) within the target
    std::optional<TRegion> VisRgn;      // target coordinates; none: the whole target
    int DpiX = 96, DpiY = 96;

    // A metafile DC's recorder: the DC has no pixels, its calls are recorded.
    std::shared_ptr<TMetaRecorder> Recorder;
    // The path bracket and the path it made (none until BeginPath).
    std::shared_ptr<TPath> Path;

    TBitmap* Target() const { return Type == TType::Memory ? State.Bitmap.get() : External.get(); }

    // The clip in target coordinates (cached until the clip, visible region
    // or target changes).
    const TRegion& Clip();
    void ClipChanged() { ClipValid_ = false; }

    // Logical to DC device coordinates (not offset by Origin).
    const TMatrix& ToDevice();
    void TransformChanged() { MatrixValid_ = false; }
    POINT DevicePoint(int x, int y);  // rounded
    TPointD DevicePointD(double x, double y) { return ToDevice().Apply(x, y); }

    // An RGB colour for a COLORREF: palette indexes through the selected
    // palette, flags stripped.
    COLORREF ResolveColor(COLORREF color) const;
    // The colour of the selected pen and brush, DC colours included.
    COLORREF PenColor() const;

    // Clears a bitmap's SelectedInto when no state of this DC holds it.
    void ReleaseBitmap(const std::shared_ptr<TBitmap>& bitmap);

private:
    TRegion Clip_;
    bool ClipValid_ = false;
    TMatrix Matrix_;
    bool MatrixValid_ = false;
};

std::shared_ptr<TDeviceContext> DCOf(HDC hdc);

// ---- the screen
int ScreenDpi();  // 96, or VLX_DPI
SIZE ScreenSize();
void SetScreenSize(int width, int height);
int ScreenBitsPerPixel();

// ---- for the window manager: a DC over an image it owns (a top-level
// window's pixels), with the DC's origin at `origin` in that image and
// clipped to `visible` (image coordinates; null for the whole image).
HDC CreateSurfaceDC(std::shared_ptr<TBitmap> target, POINT origin, const TRegion* visible);
// Moves or re-clips such a DC (after the window moved or was covered).
bool SetSurfaceDCGeometry(HDC hdc, POINT origin, const TRegion* visible);
// The screen's pixels. A screen DC (CreateDCW "DISPLAY") draws into the
// image that the installed source gives when the DC is made: `origin` is
// where screen (0, 0) lies in that image. Without a source, or when the
// source has no image, the DC has no pixels and drawing goes nowhere.
struct TScreenSurface {
    std::shared_ptr<TBitmap> Image;
    POINT Origin{};
};
using TScreenSurfaceSource = bool (*)(TScreenSurface& out);
void SetScreenSurfaceSource(TScreenSurfaceSource source);
// The bitmap behind a handle, for code that keeps images.
std::shared_ptr<TBitmap> BitmapOf(HBITMAP bitmap);

}  // namespace vlx::platform::gdi
