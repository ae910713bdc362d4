// Playing enhanced metafiles: each record becomes the drawing call it
// describes, on the target DC, after its fields were checked against the
// record. The metafile's own coordinate state (mapping mode, window,
// viewport, world transform) lives in a private DC; the target draws through
// a world transform that maps the metafile's logical units to the play
// rectangle. Everything the metafile changes in the target is restored when
// playing ends, and the objects it made are deleted.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_api.h"
#include "platform/gdi/metafile_play.h"
#include "platform/gdi/path.h"
#include "platform/gdi/path_api.h"
#include "platform/gdi/pixels.h"

namespace vlx::platform::gdi {
namespace {

// Points and rectangles one playing may draw in all; beyond it the rest of
// the metafile is left out.
constexpr int64_t kMaxPlayWork = int64_t(1) << 24;

// TMatrix holds doubles, so narrowing to FLOAT can lose a large value to infinity; UpdateTransform
// therefore tests the narrowed result and not the matrix.
XFORM ToXform(const TMatrix& m) {
    return XFORM{FLOAT(m.M11), FLOAT(m.M12), FLOAT(m.M21), FLOAT(m.M22), FLOAT(m.Dx), FLOAT(m.Dy)};
}

// One NaN or infinity in any of the six fields makes this false. It guards floats read from
// records as well as transforms computed here.
bool FiniteXform(const XFORM& x) {
    return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) && std::isfinite(x.eM22) &&
           std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

// Declared ahead because gPlayers needs the type before the class body, whose constructor and
// destructor use gPlayers.
class TEmfPlayer;

// The players running on this thread, for PlayEnhMetaFileRecord.
thread_local std::vector<TEmfPlayer*> gPlayers;

// One playing of one metafile onto one DC. Begin must succeed before records are played; Play then
// takes them one at a time, and the destructor undoes the changes through End, also when Begin
// failed halfway.
class TEmfPlayer final {
public:
    // The target is not touched here, so an exception from the registration leaves nothing to
    // undo.
    TEmfPlayer(HDC hdc, HENHMETAFILE handle, std::shared_ptr<TEnhMetafile> emf)
        : Hdc_(hdc), Handle_(handle), Emf_(std::move(emf)) {
        gPlayers.push_back(this);
    }
    ~TEmfPlayer() {
        End();
        gPlayers.erase(std::remove(gPlayers.begin(), gPlayers.end(), this), gPlayers.end());
    }
    // A copy would restore the DC and delete the same objects a second time, and gPlayers holds
    // the address of this very object.
    TEmfPlayer(const TEmfPlayer&) = delete;
    TEmfPlayer& operator=(const TEmfPlayer&) = delete;

    // Prepares the target; without a target only the handle table exists.
    bool Begin(const RECT* rect);
    // Plays one record of `size` bytes (already known to lie in memory).
    bool Play(const uint8_t* record, size_t size);

    HDC Hdc() const { return Hdc_; }
    // The vector's storage serves as the HANDLETABLE given to callbacks. Handles_ is sized once,
    // in Begin, so the address stays the same and FindPlayer can use it to recognise the player.
    HANDLETABLE* Table() { return reinterpret_cast<HANDLETABLE*>(Handles_.data()); }
    UINT TableSize() const { return UINT(Handles_.size()); }
    const TEnhMetafile& Emf() const { return *Emf_; }
    bool Failed() const { return Failed_; }
    bool Exhausted() const { return Work_ > kMaxPlayWork; }

private:
    void End();
    void Dispatch(DWORD type, const TLeReader& r);
    void UpdateTransform();
    // The sum is raised before the test, so after an overrun Exhausted() stays true and Play
    // refuses further records. With 16,777,210 spent, a polyline of 10 points brings it to
    // 16,777,220, past the limit of 16,777,216, and throws before it draws.
    void Spend(int64_t work) {
        Work_ += work;
        if (Work_ > kMaxPlayWork) throw TBadRecord();
    }
    // What flattening curves costs: a shape's segments grow with the root of
    // its size in device pixels, up to the limits of the flattening.
    double DeviceSize(double x0, double y0, double x1, double y1) const {
        // All four corners are mapped because the transform may turn the box: a square turned by
        // 45 degrees can have two opposite corners on one vertical line, and only the other two
        // show its width.
        const TMatrix& m = Target_->ToDevice();
        const TPointD a = m.Apply(x0, y0), b = m.Apply(x1, y1), c = m.Apply(x0, y1), d = m.Apply(x1, y0);
        const double w = std::max({a.X, b.X, c.X, d.X}) - std::min({a.X, b.X, c.X, d.X});
        const double h = std::max({a.Y, b.Y, c.Y, d.Y}) - std::min({a.Y, b.Y, c.Y, d.Y});
        const double size = std::max(w, h);
        // A size that is not finite becomes a huge one: 4 + 4 * 1,000,000 lies above both limits
        // in use, so the shape is charged the full limit.
        return std::isfinite(size) ? size : 1e12;
    }
    void SpendCurve(double deviceSize, int64_t limit) {
        // A size of 100 device pixels costs 4 + 4 * 10 = 44, one of 10,000 costs 404. The minimum
        // is taken in double, before the cast, so the conversion to int64_t stays in range.
        Spend(int64_t(std::min(double(limit), 4 + 4 * std::sqrt(std::max(deviceSize, 0.0)))));
    }
    // Ellipse, rounded rectangle, arc, chord and pie records all keep their bounding box at
    // offsets 8 to 20, which is why one helper serves them.
    void SpendShape(const TLeReader& r) { SpendCurve(DeviceSize(r.I32(8), r.I32(12), r.I32(16), r.I32(20)), 16384); }
    void SpendBeziers(const std::vector<POINT>& points);
    // The entry of an object index, or null.
    HGDIOBJ Object(uint32_t index) const;
    void Store(uint32_t index, HGDIOBJ object);
    // After a clip change that may have left the region the metafile
    // started with: clip to it again.
    void KeepBaseClip();
    void SelectClip(const TLeReader& r);
    void Points(DWORD type, const TLeReader& r);
    void PolyPoints(DWORD type, const TLeReader& r);
    void PolyDraw(DWORD type, const TLeReader& r);
    void AngleArc(const TLeReader& r);
    void RegionPaint(DWORD type, const TLeReader& r);
    void Blit(DWORD type, const TLeReader& r);
    void DibBlit(DWORD type, const TLeReader& r);
    void GradientFill(const TLeReader& r);
    void CreateBrushFromDib(DWORD type, const TLeReader& r);
    void CreateExtPen(const TLeReader& r);

    // Null when EnumEnhMetaFile runs without a target; Dispatch then does nothing.
    HDC Hdc_;
    // Goes into slot 0 of the handle table. It belongs to the caller, so End leaves that slot
    // alone.
    HENHMETAFILE Handle_;
    // Shared ownership keeps the record bytes in memory for the whole playing, even if a callback
    // gives up the metafile handle meanwhile.
    std::shared_ptr<TEnhMetafile> Emf_;
    // Set by Begin, and left null without a target DC. DeviceSize and the drawing methods use it
    // unchecked, relying on Dispatch to return early unless Begun_ is set.
    std::shared_ptr<TDeviceContext> Target_;
    // Slot 0 is the metafile itself; the others hold objects made by its records, owned by the
    // player, or null where free.
    std::vector<HGDIOBJ> Handles_;
    HDC Shadow_ = nullptr;             // the metafile's coordinate state
    TMatrix Playback_;                 // metafile device units to target logical units
    TMatrix TargetWorld_;              // the target's world transform before playing
    TMatrix ToTargetDevice_;           // metafile device units to target device units
    // When this is empty, KeepBaseClip adds no restriction. EMR_SETMETARGN replaces it with the
    // clip of that moment.
    std::optional<TRegion> BaseClip_;  // the target's clip when playing began (device units)
    // The level SaveDC returned in Begin. Restoring to it also drops any levels the metafile saved
    // above it and never restored.
    int SavedLevel_ = 0;
    // Levels saved by EMR_SAVEDC and still open, the same number on the target and on the shadow
    // DC. It limits how far EMR_RESTOREDC may go back.
    int Saves_ = 0;
    // True from the successful SaveDC in Begin until End; it tells End whether there is a state to
    // restore.
    bool Begun_ = false;
    // Never cleared: one bad record makes PlayEnhMetaFile report failure, although the records
    // after it are still played.
    bool Failed_ = false;
    int64_t Work_ = 0;
    // Handed to ReadRecordDib for every bitmap a record carries; kept apart from Work_, which
    // counts drawing.
    int64_t PixelBudget_ = kMaxPlayPixels;
};

// Sizes the handle table, derives the mapping from the metafile's frame to the rectangle, saves
// the target and resets it to defaults. It may return false at several points; the destructor then
// undoes what was already done.
bool TEmfPlayer::Begin(const RECT* rect) {
    // The table has at least one slot even if the header claims none, since slot 0 is written
    // next. It is built before the test for a null DC because callbacks receive the table in that
    // case too.
    Handles_.assign(std::max<size_t>(1, Emf_->Header.nHandles), nullptr);
    Handles_[0] = Handle_;
    if (!Hdc_) return true;
    Target_ = DCOf(Hdc_);
    if (!Target_ || !rect) return false;

    // The frame (0.01 mm, inclusive) in the metafile's device units maps
    // onto the rectangle (inclusive too): their corners meet.
    const ENHMETAHEADER& h = Emf_->Header;
    const TReferenceScale scale = ReferenceScaleOf(h);
    double fl = h.rclFrame.left * scale.PixelsPerHimetricX, fr = h.rclFrame.right * scale.PixelsPerHimetricX;
    double ft = h.rclFrame.top * scale.PixelsPerHimetricY, fb = h.rclFrame.bottom * scale.PixelsPerHimetricY;
    // If the frame is empty or reversed on either axis, the bounds replace it on both, so that the
    // two scales come from the same rectangle.
    if (fr - fl <= 0 || fb - ft <= 0) {
        fl = h.rclBounds.left;
        fr = h.rclBounds.right;
        ft = h.rclBounds.top;
        fb = h.rclBounds.bottom;
    }
    // Bounds without extent give a scale of 1 in place of a division by zero. The subtraction is
    // done in double, so a rectangle with extreme corners does not overflow, and a reversed
    // rectangle gives a negative scale, which mirrors the picture.
    const double sx = fr - fl > 0 ? (double(rect->right) - rect->left) / (fr - fl) : 1;
    const double sy = fb - ft > 0 ? (double(rect->bottom) - rect->top) / (fb - ft) : 1;
    // The offset makes the left and top edges meet. With a frame from 50 to 550 and a rectangle
    // from 100 to 350, sx is 250 / 500 = 0.5 and the offset 100 - 25 = 75, so 50 goes to 100 and
    // 550 to 350.
    Playback_ = TMatrix{sx, 0, 0, sy, rect->left - fl * sx, rect->top - ft * sy};
    // Tested before SaveDC, so an unusable mapping is refused while the target is still untouched.
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(Playback_.Dx) || !std::isfinite(Playback_.Dy))
        return false;

    SavedLevel_ = SaveDC(Hdc_);
    if (SavedLevel_ == 0) return false;
    // Set as soon as the state is saved, so that any later failure in Begin still leads to
    // RestoreDC in End.
    Begun_ = true;
    // Outside GM_ADVANCED a DC has no world transform, so the identity stands in. It must be read
    // before the switch to GM_ADVANCED and the first UpdateTransform below, which replaces the
    // target's transform.
    TargetWorld_ = Target_->State.GraphicsMode == GM_ADVANCED ? Target_->State.World : TMatrix{};
    // Computed while ToDevice still describes the caller's own mapping; after UpdateTransform it
    // would contain the metafile's transform as well. SelectClip uses it for regions given in
    // device units.
    ToTargetDevice_ = Multiply(Playback_, Target_->ToDevice());
    BaseClip_ = Target_->State.ClipRgn;

    // Nothing is drawn on this DC. It lets the ordinary mapping functions work out the metafile's
    // window, viewport, mapping mode and world transform without disturbing the caller's.
    Shadow_ = CreateCompatibleDC(nullptr);
    auto shadow = DCOf(Shadow_);
    if (!shadow) return false;
    // An inch has 2540 units of 0.01 mm, so 0.05 pixels per unit make 127 dots per inch. The clamp
    // keeps odd headers from giving a resolution of zero or an absurdly large one.
    shadow->DpiX = std::clamp(int(std::lround(scale.PixelsPerHimetricX * 2540)), 1, 100000);
    shadow->DpiY = std::clamp(int(std::lround(scale.PixelsPerHimetricY * 2540)), 1, 100000);
    // GDI accepts world transforms only in this mode, and the metafile's transform records are
    // applied to this DC.
    SetGraphicsMode(Shadow_, GM_ADVANCED);

    // The metafile starts from a DC's defaults.
    SetGraphicsMode(Hdc_, GM_ADVANCED);
    SelectObject(Hdc_, GetStockObject(BLACK_PEN));
    SelectObject(Hdc_, GetStockObject(WHITE_BRUSH));
    SelectObject(Hdc_, GetStockObject(SYSTEM_FONT));
    SetTextColor(Hdc_, RGB(0, 0, 0));
    SetBkColor(Hdc_, RGB(255, 255, 255));
    SetBkMode(Hdc_, OPAQUE);
    SetROP2(Hdc_, R2_COPYPEN);
    SetPolyFillMode(Hdc_, ALTERNATE);
    SetStretchBltMode(Hdc_, BLACKONWHITE);
    SetTextAlign(Hdc_, TA_LEFT | TA_TOP);
    SetArcDirection(Hdc_, AD_COUNTERCLOCKWISE);
    MoveToEx(Hdc_, 0, 0, nullptr);
    // Needed even when the metafile has no coordinate records, because the mapping onto the play
    // rectangle reaches the target only through this call.
    UpdateTransform();
    return true;
}

// The order matters: restoring the DC first takes the metafile's pens, brushes and fonts out of
// it, and only then are they deleted, since GDI does not delete a pen or brush that is still
// selected. Flags and slots are cleared on the way, so a second call finds nothing to do.
void TEmfPlayer::End() {
    if (Begun_) {
        // A metafile may stop between its begin and end of a path; the half-built path is dropped
        // before the caller's state comes back.
        if (OpenPath(*Target_)) AbortPath(Hdc_);
        RestoreDC(Hdc_, SavedLevel_);
        Begun_ = false;
    }
    if (Shadow_) {
        DeleteDC(Shadow_);
        Shadow_ = nullptr;
    }
    // Starts at 1 because slot 0 is the caller's metafile handle.
    for (size_t i = 1; i < Handles_.size(); ++i) {
        if (Handles_[i]) DeleteObject(Handles_[i]);
        Handles_[i] = nullptr;
    }
}

// Chains the steps in order: metafile logical units to its device units through the shadow, to the
// play rectangle through Playback_, then through the caller's world transform. If the shadow
// subtracts an origin of 100 and Playback_ is 0.5 * x + 75, logical 200 becomes 100 and then 125.
// The caller's window and viewport still apply after that. A result that is not finite leaves the
// previous transform in force.
void TEmfPlayer::UpdateTransform() {
    auto shadow = DCOf(Shadow_);
    if (!shadow) return;
    const TMatrix m = Multiply(Multiply(shadow->ToDevice(), Playback_), TargetWorld_);
    const XFORM x = ToXform(m);
    if (FiniteXform(x)) SetWorldTransform(Hdc_, &x);
}

// The top bit marks a stock object and the other 31 bits give its number: 0x80000005 asks for
// stock object 5. Otherwise the index must name a slot; slot 0 is refused because it holds the
// metafile.
HGDIOBJ TEmfPlayer::Object(uint32_t index) const {
    if (index & ENHMETA_STOCK_OBJECT) return GetStockObject(int(index & 0x7FFFFFFF));
    return index > 0 && index < Handles_.size() ? Handles_[index] : nullptr;
}

// Takes ownership of the object. With an index outside the table the object is deleted at once, as
// nothing else would ever free it; an object already in the slot is deleted before the new one
// takes its place. A null object just empties the slot.
void TEmfPlayer::Store(uint32_t index, HGDIOBJ object) {
    if (index == 0 || index >= Handles_.size()) {
        if (object) DeleteObject(object);
        return;
    }
    if (Handles_[index]) DeleteObject(Handles_[index]);
    Handles_[index] = object;
}

// Intersects the current clip with BaseClip_, so a metafile can narrow the area the caller allowed
// but not draw outside it.
void TEmfPlayer::KeepBaseClip() {
    if (!BaseClip_) return;
    HRGN base = NewRegionHandle(*BaseClip_);
    if (!base) return;
    ExtSelectClipRgn(Hdc_, base, RGN_AND);
    DeleteObject(base);
}

// The 8 bytes are the type and size that begin each record. Bad records and lack of memory end
// here as a false result with Failed_ set, so these exceptions do not reach a callback that plays
// records itself.
bool TEmfPlayer::Play(const uint8_t* record, size_t size) {
    if (size < 8 || Exhausted()) return false;
    const TLeReader r(record, size);
    try {
        // Each record costs at least one unit, so a long run of records that draw nothing is
        // limited too.
        Spend(1);
        Dispatch(r.U32(0), r);
        return true;
    } catch (const TBadRecord&) {
        // This is also reached when Spend goes over the limit, since it throws the same exception.
        Failed_ = true;
    } catch (const std::bad_alloc&) {
        Failed_ = true;
    }
    return false;
}

// Turns one record into calls on the target or the shadow. Type and size fill the first 8 bytes,
// so a record's own fields begin at offset 8.
void TEmfPlayer::Dispatch(DWORD type, const TLeReader& r) {
    const HDC hdc = Hdc_;
    if (!hdc || !Begun_) return;
    auto i32 = [&](size_t offset) { return r.I32(offset); };
    auto u32 = [&](size_t offset) { return r.U32(offset); };
    switch (type) {
        case EMR_HEADER:
        case EMR_EOF:
        case EMR_GDICOMMENT: break;

        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: Points(type, r); break;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: PolyPoints(type, r); break;
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16: PolyDraw(type, r); break;

        // ---- the metafile's coordinate state
        case EMR_SETWINDOWEXTEX:
            // The mapping records change the shadow only, and UpdateTransform then carries the
            // combined result to the target. Without that call, later drawing would still use the
            // old mapping.
            SetWindowExtEx(Shadow_, i32(8), i32(12), nullptr);
            UpdateTransform();
            break;
        case EMR_SETWINDOWORGEX:
            SetWindowOrgEx(Shadow_, i32(8), i32(12), nullptr);
            UpdateTransform();
            break;
        case EMR_SETVIEWPORTEXTEX:
            SetViewportExtEx(Shadow_, i32(8), i32(12), nullptr);
            UpdateTransform();
            break;
        case EMR_SETVIEWPORTORGEX:
            SetViewportOrgEx(Shadow_, i32(8), i32(12), nullptr);
            UpdateTransform();
            break;
        case EMR_SETMAPMODE:
            SetMapMode(Shadow_, i32(8));
            UpdateTransform();
            break;
        case EMR_SCALEVIEWPORTEXTEX:
            ScaleViewportExtEx(Shadow_, i32(8), i32(12), i32(16), i32(20), nullptr);
            UpdateTransform();
            break;
        case EMR_SCALEWINDOWEXTEX:
            ScaleWindowExtEx(Shadow_, i32(8), i32(12), i32(16), i32(20), nullptr);
            UpdateTransform();
            break;
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            const XFORM x{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
            // A transform with NaN or infinity is skipped and the previous one stays.
            if (!FiniteXform(x)) break;
            if (type == EMR_SETWORLDTRANSFORM) {
                SetWorldTransform(Shadow_, &x);
            } else {
                ModifyWorldTransform(Shadow_, &x, u32(32));
            }
            UpdateTransform();
            break;
        }
        case EMR_SAVEDC:
            // Both DCs are saved together so that a relative level means the same moment on each.
            // If the target cannot be saved, the shadow's new level is taken back to keep them in
            // step.
            if (SaveDC(Shadow_) == 0) break;
            if (SaveDC(hdc) == 0) {
                RestoreDC(Shadow_, -1);
                break;
            }
            ++Saves_;
            break;
        case EMR_RESTOREDC: {
            // Only levels the metafile saved itself, counted back from the last.
            const int relative = i32(8);
            // With two levels open, -1 and -2 are accepted, while -3 is ignored because it would
            // reach the state saved by Begin. The widening to int64_t lets the smallest int be
            // negated without overflow.
            if (relative >= 0 || -int64_t(relative) > Saves_) break;
            RestoreDC(Shadow_, relative);
            RestoreDC(hdc, relative);
            // relative is negative, so this lowers the count: 2 with -1 leaves 1.
            Saves_ += relative;
            UpdateTransform();
            break;
        }

        // ---- attributes
        case EMR_SETBKMODE: SetBkMode(hdc, i32(8)); break;
        case EMR_SETPOLYFILLMODE: SetPolyFillMode(hdc, i32(8)); break;
        case EMR_SETROP2: SetROP2(hdc, i32(8)); break;
        case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(hdc, i32(8)); break;
        case EMR_SETTEXTALIGN: SetTextAlign(hdc, u32(8)); break;
        case EMR_SETTEXTCOLOR: SetTextColor(hdc, u32(8)); break;
        case EMR_SETBKCOLOR: SetBkColor(hdc, u32(8)); break;
        case EMR_SETARCDIRECTION: SetArcDirection(hdc, i32(8)); break;
        case EMR_SETBRUSHORGEX: SetBrushOrgEx(hdc, i32(8), i32(12), nullptr); break;
        case EMR_MOVETOEX: MoveToEx(hdc, i32(8), i32(12), nullptr); break;
        case EMR_SETTEXTJUSTIFICATION: SetJustification(hdc, i32(8), i32(12)); break;

        // ---- clipping
        case EMR_EXCLUDECLIPRECT: ExcludeClipRect(hdc, i32(8), i32(12), i32(16), i32(20)); break;
        // Intersecting, like the exclusion above, can only shrink the clip, so neither needs
        // KeepBaseClip; moving the clip, as below, can carry it outside the base.
        case EMR_INTERSECTCLIPRECT: IntersectClipRect(hdc, i32(8), i32(12), i32(16), i32(20)); break;
        case EMR_OFFSETCLIPRGN:
            OffsetClipRgn(hdc, i32(8), i32(12));
            KeepBaseClip();
            break;
        // The clip of this moment becomes the new base, so later clip records can only work inside
        // it.
        case EMR_SETMETARGN: BaseClip_ = Target_->State.ClipRgn; break;
        case EMR_EXTSELECTCLIPRGN: SelectClip(r); break;
        case EMR_SELECTCLIPPATH:
            // Modes that add to or replace the clip could widen it past the base, hence the call
            // that follows.
            SelectClipPath(hdc, i32(8));
            KeepBaseClip();
            break;

        // ---- objects
        case EMR_SELECTOBJECT: {
            HGDIOBJ object = Object(u32(8));
            // An empty slot or a bad index leaves the previous object selected.
            if (object) SelectObject(hdc, object);
            break;
        }
        case EMR_DELETEOBJECT: {
            const uint32_t index = u32(8);
            // Stock indices have the top bit set and so lie beyond the table; deleting one does
            // nothing. Emptying the slot keeps End from deleting the same handle again.
            if (index > 0 && index < Handles_.size() && Handles_[index]) {
                DeleteObject(Handles_[index]);
                Handles_[index] = nullptr;
            }
            break;
        }
        case EMR_CREATEPEN: {
            UINT style = u32(12);
            // User-defined and alternate dashes lie above PS_INSIDEFRAME and need ExtCreatePen, so
            // a plain pen with such a style becomes solid. A negative width becomes 0.
            if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) style = PS_SOLID;
            Store(u32(8), CreatePen(int(style & PS_STYLE_MASK), std::max(0, i32(16)), u32(24)));
            break;
        }
        case EMR_EXTCREATEPEN: CreateExtPen(r); break;
        case EMR_CREATEBRUSHINDIRECT: {
            const UINT style = u32(12);
            const COLORREF color = u32(16);
            HBRUSH brush = nullptr;
            if (style == BS_NULL) {
                // The slot now holds a stock handle; GDI allows DeleteObject on those, so End and
                // Store need no special case.
                brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
            } else if (style == BS_HATCHED && u32(20) <= UINT(HS_DIAGCROSS)) {
                brush = CreateHatchBrush(int(u32(20)), color);
            } else {
                // Other styles, and hatch numbers beyond HS_DIAGCROSS, fall back to a solid brush
                // of the record's colour.
                brush = CreateSolidBrush(color);
            }
            Store(u32(8), brush);
            break;
        }
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: CreateBrushFromDib(type, r); break;
        case EMR_EXTCREATEFONTINDIRECTW: Store(u32(8), CreateFontFromEmf(r, 12)); break;
        case EMR_CREATEPALETTE: {
            const uint32_t count = r.U16(14);
            // The limit is tested before memory is taken; 1024 entries need 4 + 4096 bytes.
            if (count == 0 || count > 1024) throw TBadRecord();
            std::vector<uint8_t> logPalette(4 + size_t(count) * 4);
            // A LOGPALETTE is put together byte by byte: version 0x300 and then the count, both
            // little-endian. A count of 256 is stored as 0x00, 0x01. The entries follow as they
            // stand in the record.
            logPalette[0] = 0x00;
            logPalette[1] = 0x03;
            logPalette[2] = uint8_t(count);
            logPalette[3] = uint8_t(count >> 8);
            std::memcpy(logPalette.data() + 4, r.At(16, size_t(count) * 4), size_t(count) * 4);
            Store(u32(8), CreatePalette(reinterpret_cast<const LOGPALETTE*>(logPalette.data())));
            break;
        }
        case EMR_SELECTPALETTE: {
            HGDIOBJ palette = Object(u32(8));
            // A record may name a slot holding any kind of object, so the type is checked before
            // the cast.
            if (palette && GetObjectType(palette) == OBJ_PAL) SelectPalette(hdc, static_cast<HPALETTE>(palette), TRUE);
            break;
        }
        case EMR_SETPALETTEENTRIES: {
            HGDIOBJ palette = Object(u32(8));
            const uint32_t start = u32(12), count = u32(16);
            if (count > 1024) throw TBadRecord();
            const uint8_t* entries = r.At(20, size_t(count) * 4);
            std::vector<PALETTEENTRY> copy(count);
            for (uint32_t i = 0; i < count; ++i)
                copy[i] = PALETTEENTRY{entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], entries[4 * i + 3]};
            if (palette && GetObjectType(palette) == OBJ_PAL)
                SetPaletteEntries(static_cast<HPALETTE>(palette), start, count, copy.data());
            break;
        }
        case EMR_RESIZEPALETTE: {
            HGDIOBJ palette = Object(u32(8));
            if (palette && GetObjectType(palette) == OBJ_PAL) ResizePalette(static_cast<HPALETTE>(palette), u32(12));
            break;
        }
        case EMR_REALIZEPALETTE: RealizePalette(hdc); break;

        // ---- shapes
        case EMR_ANGLEARC:
            // The box of the full circle, with the radius doubled as a double so that a large
            // 32-bit value does not wrap. AngleArc tests the radius itself only afterwards.
            SpendCurve(DeviceSize(0, 0, 2.0 * r.U32(16), 2.0 * r.U32(16)), 16384);
            AngleArc(r);
            break;
        case EMR_ELLIPSE:
            // Curved shapes are paid for before they are drawn, so one that breaks the limit never
            // starts. Rectangles and single lines cost only the unit charged in Play.
            SpendShape(r);
            Ellipse(hdc, i32(8), i32(12), i32(16), i32(20));
            break;
        case EMR_RECTANGLE: Rectangle(hdc, i32(8), i32(12), i32(16), i32(20)); break;
        case EMR_ROUNDRECT:
            SpendShape(r);
            RoundRect(hdc, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28));
            break;
        case EMR_ARC:
            SpendShape(r);
            Arc(hdc, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36));
            break;
        case EMR_ARCTO:
            SpendShape(r);
            ArcTo(hdc, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36));
            break;
        case EMR_CHORD:
            SpendShape(r);
            Chord(hdc, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36));
            break;
        case EMR_PIE:
            SpendShape(r);
            Pie(hdc, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36));
            break;
        case EMR_LINETO: LineTo(hdc, i32(8), i32(12)); break;
        case EMR_SETPIXELV: SetPixelV(hdc, i32(8), i32(12), u32(16)); break;
        case EMR_EXTFLOODFILL: ExtFloodFill(hdc, i32(8), i32(12), u32(16), u32(20)); break;

        // ---- paths
        case EMR_BEGINPATH: BeginPath(hdc); break;
        case EMR_ENDPATH: EndPath(hdc); break;
        case EMR_CLOSEFIGURE: CloseFigure(hdc); break;
        case EMR_FILLPATH: FillPath(hdc); break;
        case EMR_STROKEANDFILLPATH: StrokeAndFillPath(hdc); break;
        case EMR_STROKEPATH: StrokePath(hdc); break;
        case EMR_FLATTENPATH: FlattenPath(hdc); break;
        case EMR_ABORTPATH: AbortPath(hdc); break;

        // ---- regions and bitmaps
        case EMR_FILLRGN:
        case EMR_FRAMERGN:
        case EMR_INVERTRGN:
        case EMR_PAINTRGN: RegionPaint(type, r); break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_MASKBLT:
        case EMR_TRANSPARENTBLT:
        case EMR_ALPHABLEND: Blit(type, r); break;
        case EMR_SETDIBITSTODEVICE:
        case EMR_STRETCHDIBITS: DibBlit(type, r); break;
        case EMR_GRADIENTFILL: GradientFill(r); break;

        // ---- text
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
        case EMR_POLYTEXTOUTA:
        case EMR_POLYTEXTOUTW:
        case EMR_SMALLTEXTOUT: PlayEmfText(hdc, type, r); break;

        // Colour management, layouts, escapes, OpenGL, miter limits and the
        // rest have nothing to draw here.
        default: break;
    }
}

// Plays the ten records that carry one run of points. Both coordinate widths are widened to POINT
// first, so a single switch serves them all.
void TEmfPlayer::Points(DWORD type, const TLeReader& r) {
    const bool small = type >= EMR_POLYBEZIER16;
    const size_t pointBytes = small ? 4 : 8;
    const uint32_t count = r.U32(24);
    // Tested before the vector is sized, so a count cannot ask for more than the record holds: a
    // 60-byte record has room for (60 - 28) / 4 = 8 small points.
    if (count > (r.Size() - 28) / pointBytes) throw TBadRecord();
    Spend(count);
    std::vector<POINT> points(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 28 + size_t(i) * pointBytes;
        points[i] = small ? POINT{r.I16(at), r.I16(at + 2)} : POINT{r.I32(at), r.I32(at + 4)};
    }
    // The 16-bit types follow one another in the same order as the 32-bit ones, so a fixed shift
    // converts them: EMR_POLYLINE16, 87, becomes 87 - 85 + 2 = 4, EMR_POLYLINE.
    const DWORD base = small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
    // Curves pay for their flattening on top of the unit per point already spent.
    if (base == EMR_POLYBEZIER || base == EMR_POLYBEZIERTO) SpendBeziers(points);
    switch (base) {
        case EMR_POLYBEZIER: PolyBezier(Hdc_, points.data(), count); break;
        case EMR_POLYGON: Polygon(Hdc_, points.data(), int(count)); break;
        case EMR_POLYLINE: Polyline(Hdc_, points.data(), int(count)); break;
        case EMR_POLYBEZIERTO: PolyBezierTo(Hdc_, points.data(), count); break;
        case EMR_POLYLINETO: PolylineTo(Hdc_, points.data(), count); break;
        default: break;
    }
}

// Plays several lines or polygons from one record: the number of shapes, the total of points, one
// count per shape from offset 32, then all points in a row.
void TEmfPlayer::PolyPoints(DWORD type, const TLeReader& r) {
    const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
    const size_t pointBytes = small ? 4 : 8;
    const uint32_t polys = r.U32(24);
    const uint32_t total = r.U32(28);
    if (polys == 0 || polys > (r.Size() - 32) / 4) throw TBadRecord();
    // The points begin after the counts: with 3 shapes, at 32 + 12 = 44.
    const size_t pointsAt = 32 + size_t(polys) * 4;
    if (total > (r.Size() - pointsAt) / pointBytes) throw TBadRecord();
    Spend(int64_t(total) + polys);
    std::vector<DWORD> counts(polys);
    // Added up in 64 bits, so that large 32-bit counts cannot wrap round to a matching total.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < polys; ++i) {
        counts[i] = r.U32(32 + size_t(i) * 4);
        sum += counts[i];
    }
    // The drawing calls get only the counts, not the size of the point array, so a larger sum
    // would make them read past its end.
    if (sum != total) throw TBadRecord();
    std::vector<POINT> points(total);
    for (uint32_t i = 0; i < total; ++i) {
        const size_t at = pointsAt + size_t(i) * pointBytes;
        points[i] = small ? POINT{r.I16(at), r.I16(at + 2)} : POINT{r.I32(at), r.I32(at + 4)};
    }
    if (type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYLINE16) {
        PolyPolyline(Hdc_, points.data(), counts.data(), polys);
    } else {
        // PolyPolygon takes signed counts, unlike PolyPolyline, so the values are checked before
        // they are converted.
        for (DWORD c : counts)
            if (c > uint32_t(INT32_MAX)) throw TBadRecord();
        const std::vector<INT> ints(counts.begin(), counts.end());
        PolyPolygon(Hdc_, points.data(), ints.data(), int(polys));
    }
}

void TEmfPlayer::SpendBeziers(const std::vector<POINT>& points) {
    // Each curve flattens within the box of its control points.
    for (size_t i = 0; i < points.size(); i += 3) {
        const size_t end = std::min(points.size(), i + 4);
        LONG x0 = points[i].x, y0 = points[i].y, x1 = x0, y1 = y0;
        for (size_t k = i; k < end; ++k) {
            x0 = std::min(x0, points[k].x);
            y0 = std::min(y0, points[k].y);
            x1 = std::max(x1, points[k].x);
            y1 = std::max(y1, points[k].y);
        }
        SpendCurve(DeviceSize(x0, y0, x1, y1), 65536);
    }
}

// Points with a kind each: move, line, Bézier (three points), with a flag
// that closes the figure.
void TEmfPlayer::PolyDraw(DWORD type, const TLeReader& r) {
    // A move has both the line and the Bézier bit set, so kinds are compared as whole values once
    // the close flag is removed; testing single bits would mistake a move for a line.
    constexpr uint8_t kClose = 0x01, kLine = 0x02, kBezier = 0x04, kMove = 0x06;
    const bool small = type == EMR_POLYDRAW16;
    const size_t pointBytes = small ? 4 : 8;
    const uint32_t count = r.U32(24);
    // Each point takes its coordinates and one byte for its kind, so 9 bytes in the wide form and
    // 5 in the small one.
    if (count > (r.Size() - 28) / (pointBytes + 1)) throw TBadRecord();
    Spend(count);
    std::vector<POINT> points(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 28 + size_t(i) * pointBytes;
        points[i] = small ? POINT{r.I16(at), r.I16(at + 2)} : POINT{r.I32(at), r.I32(at + 4)};
    }
    const uint8_t* kinds = r.At(28 + size_t(count) * pointBytes, count);
    // The whole run is charged as if it were one chain of curves, whatever the kinds say.
    SpendBeziers(points);
    POINT start{};
    // Until the first move, the figure starts at the current position, which may come from earlier
    // records.
    GetCurrentPositionEx(Hdc_, &start);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t kind = kinds[i] & ~kClose;
        if (kind == kMove) {
            MoveToEx(Hdc_, points[i].x, points[i].y, nullptr);
            start = points[i];
        } else if (kind == kLine) {
            LineTo(Hdc_, points[i].x, points[i].y);
        } else if (kind == kBezier && i + 2 < count) {
            PolyBezierTo(Hdc_, &points[i], 3);
            // Steps to the last point of the curve, so the close flag tested below is that
            // point's; the loop then goes on to the next one.
            i += 2;
        } else {
            // An unknown kind, or a Bézier without two further points, draws nothing, and its
            // close flag is ignored.
            continue;
        }
        if ((kinds[i] & kClose) && kind != kMove) {
            // Inside a path the figure is really closed, which joins its ends. Outside one there
            // is no figure to close, so a line back to the start takes its place.
            if (OpenPath(*Target_)) {
                CloseFigure(Hdc_);
            } else {
                LineTo(Hdc_, start.x, start.y);
            }
        }
    }
}

// A line from the current position to the start of an arc of a circle, and
// the arc; angles in degrees, counter-clockwise.
void TEmfPlayer::AngleArc(const TLeReader& r) {
    const int32_t cx = r.I32(8), cy = r.I32(12);
    const uint32_t radius = r.U32(16);
    const double start = r.F32(20), sweep = r.F32(24);
    // Angles that are not finite would give meaningless points, and the radius limit keeps the
    // coordinates computed below in a range that LONG can take.
    if (!std::isfinite(start) || !std::isfinite(sweep) || radius > uint32_t(kCoordLimit)) throw TBadRecord();
    constexpr double kRad = 3.14159265358979323846 / 180;
    // More than a full turn is cut to one turn: a start of 90 with a sweep of 720 ends at 450
    // degrees.
    const double a0 = start * kRad, a1 = (start + std::clamp(sweep, -360.0, 360.0)) * kRad;
    auto at = [&](double a) {
        // The sine is subtracted because y grows downwards by default: around (100, 100) with
        // radius 50, an angle of 90 degrees gives (100, 50).
        return POINT{LONG(std::lround(cx + radius * std::cos(a))), LONG(std::lround(cy - radius * std::sin(a)))};
    };
    const POINT p0 = at(a0), p1 = at(a1);
    // Widened so that adding the radius to a centre near the end of the int range cannot overflow
    // before ClampCoord.
    const int64_t rr = int64_t(radius);
    // ArcTo takes its direction from the DC, so the sign of the sweep is set there for this call
    // and the metafile's own setting is put back at the end.
    const int old = SetArcDirection(Hdc_, sweep < 0 ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE);
    LineTo(Hdc_, p0.x, p0.y);
    // GDI draws the whole ellipse when both ends of an arc coincide. That is what a sweep of 360
    // needs, and why a sweep of 0 must stop after the line.
    if (radius > 0 && sweep != 0)
        ArcTo(Hdc_, ClampCoord(cx - rr), ClampCoord(cy - rr), ClampCoord(cx + rr), ClampCoord(cy + rr), p0.x, p0.y,
              p1.x, p1.y);
    if (old) SetArcDirection(Hdc_, old);
}

void TEmfPlayer::SelectClip(const TLeReader& r) {
    const uint32_t bytes = r.U32(8);
    const int mode = r.I32(12);
    if (mode < RGN_AND || mode > RGN_COPY) throw TBadRecord();
    // No region data means removing the clip, which makes sense only for RGN_COPY. KeepBaseClip
    // then sets the base again, so the metafile ends with the caller's clip and not with none.
    if (bytes == 0) {
        if (mode != RGN_COPY) throw TBadRecord();
        SelectClipRgn(Hdc_, nullptr);
        KeepBaseClip();
        return;
    }
    HRGN source = ExtCreateRegion(nullptr, bytes, reinterpret_cast<const RGNDATA*>(r.At(16, bytes)));
    if (!source) throw TBadRecord();
    // The handle is needed only for this lookup; the region object is used further on, after the
    // handle is deleted.
    auto region = Lookup<TRegionObject>(source);
    DeleteObject(source);
    if (!region) throw TBadRecord();
    // Each rectangle costs one unit, paid before the region is transformed.
    Spend(int64_t(region->Region.Rects().size()));
    // The region is in the metafile's device units: it goes to the target's
    // device units through the play rectangle's mapping.
    TRegion device = TransformRegion(region->Region, ToTargetDevice_);
    HRGN handle = NewRegionHandle(std::move(device));
    if (!handle) throw std::bad_alloc();
    // The clip is combined in device units by the record's mode. Modes such as RGN_OR or RGN_COPY
    // can reach beyond the base, so KeepBaseClip has to come last.
    ExtSelectClipRgn(Hdc_, handle, mode);
    DeleteObject(handle);
    KeepBaseClip();
}

void TEmfPlayer::RegionPaint(DWORD type, const TLeReader& r) {
    const uint32_t bytes = r.U32(24);
    // The region data follows the fields of each type: a fill has a brush index at 28, a frame has
    // a brush index and two sizes, and the other two have nothing in between.
    const size_t dataAt = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
    HRGN region = ExtCreateRegion(nullptr, bytes, reinterpret_cast<const RGNDATA*>(r.At(dataAt, bytes)));
    if (!region) throw TBadRecord();
    if (auto object = Lookup<TRegionObject>(region)) Spend(int64_t(object->Region.Rects().size()));
    switch (type) {
        case EMR_FILLRGN: {
            HGDIOBJ brush = Object(r.U32(28));
            // The region is passed on unchanged, unlike a clip region: these records hold logical
            // units, which the target's world transform already maps.
            if (brush) FillRgn(Hdc_, region, static_cast<HBRUSH>(brush));
            break;
        }
        case EMR_FRAMERGN: {
            HGDIOBJ brush = Object(r.U32(28));
            if (brush) FrameRgn(Hdc_, region, static_cast<HBRUSH>(brush), r.I32(32), r.I32(36));
            break;
        }
        case EMR_INVERTRGN: InvertRgn(Hdc_, region); break;
        default: PaintRgn(Hdc_, region); break;
    }
    DeleteObject(region);
}

// Plays the five records whose first 100 bytes have the same layout. The field at 40 is a raster
// operation for some, but a colour for EMR_TRANSPARENTBLT and a blend function for EMR_ALPHABLEND.
void TEmfPlayer::Blit(DWORD type, const TLeReader& r) {
    const int x = r.I32(24), y = r.I32(28), cx = r.I32(32), cy = r.I32(36);
    const DWORD rop = r.U32(40);
    const int xSrc = r.I32(44), ySrc = r.I32(48);
    const XFORM xf{r.F32(52), r.F32(56), r.F32(60), r.F32(64), r.F32(68), r.F32(72)};
    const COLORREF sourceBk = r.U32(76);
    const UINT usage = r.U32(80);
    const uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
    // Only the stretching records store a source size at 100. EMR_BITBLT copies at the same size,
    // and EMR_MASKBLT keeps its mask position there.
    const bool stretched = type != EMR_BITBLT && type != EMR_MASKBLT;
    const int cxSrc = stretched ? r.I32(100) : cx, cySrc = stretched ? r.I32(104) : cy;
    // Transparent and alpha blits need a source whatever the field at 40 holds. A mask blit has a
    // second raster operation in its top byte, so that one is looked at too.
    const bool needsSource = type == EMR_ALPHABLEND || type == EMR_TRANSPARENTBLT || RopUsesSource(RopIndex(rop)) ||
                             (type == EMR_MASKBLT && RopUsesSource(uint8_t(rop >> 24)));
    Spend(1);
    if (!needsSource || cbBmi == 0) {
        if (!RopUsesSource(RopIndex(rop))) PatBlt(Hdc_, x, y, cx, cy, rop & 0x00FFFFFF);
        return;
    }
    TRecordDib dib;
    if (!ReadRecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, Hdc_, PixelBudget_, dib)) throw TBadRecord();
    TSourceDC source(Hdc_, dib);
    if (!source.Ok()) return;
    // The source rectangle goes through the source's world transform
    // (scaling and offset; a turn has no meaning for a bitmap here).
    if (!FiniteXform(xf)) throw TBadRecord();
    // Halves round upwards, 2.5 to 3 and -2.5 to -2. The clamp comes before the cast, as a double
    // outside the int range has no defined int value.
    auto round = [](double v) {
        return int(std::clamp(std::floor(v + 0.5), -double(kCoordLimit), double(kCoordLimit)));
    };
    // With a scale of 2 and an offset of 5, source x 10 becomes 25. The width below is only
    // scaled, so 30 becomes 60.
    const int sx = round(xSrc * xf.eM11 + ySrc * xf.eM21 + xf.eDx),
              sy = round(xSrc * xf.eM12 + ySrc * xf.eM22 + xf.eDy);
    const int sw = round(cxSrc * xf.eM11), sh = round(cySrc * xf.eM22);
    // GDI takes the background colour from the source DC when a colour bitmap is copied to a
    // monochrome one.
    SetBkColor(source.DC(), sourceBk);
    switch (type) {
        case EMR_BITBLT: BitBlt(Hdc_, x, y, cx, cy, source.DC(), sx, sy, rop); break;
        case EMR_STRETCHBLT: StretchBlt(Hdc_, x, y, cx, cy, source.DC(), sx, sy, sw, sh, rop); break;
        // Here rop is the colour to leave out.
        case EMR_TRANSPARENTBLT: TransparentBlt(Hdc_, x, y, cx, cy, source.DC(), sx, sy, sw, sh, rop); break;
        case EMR_ALPHABLEND: {
            // The four bytes are the operation, flags, constant alpha and alpha format, lowest
            // first: 0x01800000 means a constant alpha of 128 with per-pixel alpha.
            const BLENDFUNCTION blend{BYTE(rop), BYTE(rop >> 8), BYTE(rop >> 16), BYTE(rop >> 24)};
            AlphaBlend(Hdc_, x, y, cx, cy, source.DC(), sx, sy, sw, sh, blend);
            break;
        }
        case EMR_MASKBLT: {
            const int xMask = r.I32(100), yMask = r.I32(104);
            const UINT maskUsage = r.U32(108);
            const uint32_t offMask = r.U32(112), cbMask = r.U32(116), offMaskBits = r.U32(120), cbMaskBits = r.U32(124);
            // Stays null when the record has no mask; MaskBlt then works like BitBlt.
            HBITMAP mask = nullptr;
            if (cbMask > 0) {
                TRecordDib maskDib;
                if (!ReadRecordDib(r, offMask, cbMask, offMaskBits, cbMaskBits, maskUsage, Hdc_, PixelBudget_, maskDib))
                    throw TBadRecord();
                mask = MonoBitmapFromDib(Hdc_, maskDib);
            }
            MaskBlt(Hdc_, x, y, cx, cy, source.DC(), sx, sy, mask, xMask, yMask, rop);
            if (mask) DeleteObject(mask);
            break;
        }
        default: break;
    }
}

// Both records agree up to the usage at 64. After it a stretch has its raster operation and target
// size, while EMR_SETDIBITSTODEVICE has its first line and number of lines.
void TEmfPlayer::DibBlit(DWORD type, const TLeReader& r) {
    const int x = r.I32(24), y = r.I32(28), xSrc = r.I32(32), ySrc = r.I32(36), cxSrc = r.I32(40), cySrc = r.I32(44);
    const uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
    const UINT usage = r.U32(64);
    Spend(1);
    if (type == EMR_STRETCHDIBITS) {
        const DWORD rop = r.U32(68);
        const int cx = r.I32(72), cy = r.I32(76);
        if (cbBmi == 0 || !RopUsesSource(RopIndex(rop))) {
            // Operations that use only brush and target can still be drawn without a bitmap; one
            // that needs the missing source is left out.
            if (!RopUsesSource(RopIndex(rop))) PatBlt(Hdc_, x, y, cx, cy, rop);
            return;
        }
        TRecordDib dib;
        if (!ReadRecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, Hdc_, PixelBudget_, dib)) throw TBadRecord();
        StretchDIBits(Hdc_, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, dib.Bits, dib.Header(), usage, rop);
        return;
    }
    // SetDIBitsToDevice: the bits hold `scans` lines from `startScan`. It is
    // played as a stretch to the same size in logical units, so that it
    // scales with the picture.
    const uint32_t startScan = r.U32(68), scans = r.U32(72);
    if (cbBmi == 0) return;
    TRecordDib dib;
    if (!ReadRecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, Hdc_, PixelBudget_, dib) || cxSrc < 0 || cySrc < 0)
        throw TBadRecord();
    const bool rle = dib.Dib.Compression == BI_RLE8 || dib.Dib.Compression == BI_RLE4;
    // Run-length data cannot be addressed by line, so it is played whole, as is a bitmap whose
    // lines are all present.
    if (rle || scans >= uint32_t(dib.Dib.Height)) {
        StretchDIBits(Hdc_, x, y, cxSrc, cySrc, xSrc, ySrc, cxSrc, cySrc, dib.Bits, dib.Header(), usage, SRCCOPY);
        return;
    }
    if (scans == 0 || startScan > uint32_t(dib.Dib.Height)) return;
    // A header that describes only the lines present.
    std::vector<uint32_t> info = dib.Info;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    // The fields changed below exist only in the longer header, so the older core layout is left
    // out.
    if (dib.Dib.Core || header->biSize < sizeof(BITMAPINFOHEADER)) return;
    // The sign of the height gives the order of the lines and has to be kept: 32 lines of a
    // top-down bitmap become -32.
    header->biHeight = dib.Dib.TopDown ? -int32_t(scans) : int32_t(scans);
    header->biSizeImage = 0;
    StretchDIBits(Hdc_, x, y, cxSrc, cySrc, xSrc, int(int64_t(ySrc) - startScan), cxSrc, cySrc, dib.Bits,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), usage, SRCCOPY);
}

// Gradients of rectangles, horizontal or vertical, painted in bands of one
// colour each; triangles take the average of their corners' colours.
void TEmfPlayer::GradientFill(const TLeReader& r) {
    const uint32_t vertices = r.U32(24), shapes = r.U32(28), mode = r.U32(32);
    if (vertices > (r.Size() - 36) / 16) throw TBadRecord();
    const size_t shapesAt = 36 + size_t(vertices) * 16;
    // A triangle names three vertices of 4 bytes each, a rectangle only two opposite corners.
    const size_t shapeBytes = mode == 2 ? 12 : 8;
    if (shapes > (r.Size() - shapesAt) / shapeBytes) throw TBadRecord();
    Spend(int64_t(vertices) + shapes);
    struct TVertex {
        int32_t X, Y;
        double R, G, B;
    };
    auto vertex = [&](uint32_t i) {
        // The indices come from the record, so each is checked before the vertex is read.
        if (i >= vertices) throw TBadRecord();
        const size_t at = 36 + size_t(i) * 16;
        // Colours have 16 bits per channel, so dividing by 256 gives the usual range: 0x8000
        // becomes 128. The fourth value, alpha, is not used.
        return TVertex{r.I32(at), r.I32(at + 4), r.U16(at + 8) / 256.0, r.U16(at + 10) / 256.0, r.U16(at + 12) / 256.0};
    };
    auto color = [](double red, double green, double blue) {
        // 0xFFFF / 256 is just under 256 and rounds up to it, which would wrap to 0 in a BYTE
        // without the clamp.
        auto c = [](double v) { return BYTE(std::clamp(std::lround(v), 0L, 255L)); };
        return RGB(c(red), c(green), c(blue));
    };
    // Without this, Polygon would outline each triangle with the metafile's current pen. The old
    // pen is selected again after the last shape.
    HGDIOBJ oldPen = SelectObject(Hdc_, GetStockObject(NULL_PEN));
    for (uint32_t s = 0; s < shapes; ++s) {
        const size_t at = shapesAt + size_t(s) * shapeBytes;
        if (mode == 2) {
            const TVertex a = vertex(r.U32(at)), b = vertex(r.U32(at + 4)), c = vertex(r.U32(at + 8));
            HBRUSH brush = CreateSolidBrush(color((a.R + b.R + c.R) / 3, (a.G + b.G + c.G) / 3, (a.B + b.B + c.B) / 3));
            HGDIOBJ old = SelectObject(Hdc_, brush);
            const POINT points[3] = {{a.X, a.Y}, {b.X, b.Y}, {c.X, c.Y}};
            Polygon(Hdc_, points, 3);
            SelectObject(Hdc_, old);
            DeleteObject(brush);
            continue;
        }
        if (mode > 1) throw TBadRecord();
        const TVertex a = vertex(r.U32(at)), b = vertex(r.U32(at + 4));
        const bool horizontal = mode == 0;
        const int64_t from = horizontal ? a.X : a.Y, to = horizontal ? b.X : b.Y;
        const int64_t length = to - from;
        // A rectangle without extent along the gradient covers nothing.
        if (length == 0) continue;
        // One band per device pixel along the gradient, at most 256.
        const TMatrix& m = Target_->ToDevice();
        const double pixels = std::fabs(length) * (horizontal ? m.ScaleX() : m.ScaleY());
        const int bands = int(std::clamp(pixels, 1.0, 256.0));
        // Bands are charged on top of the shapes, since a single rectangle can take 256 fills.
        Spend(bands);
        for (int k = 0; k < bands; ++k) {
            // Takes the colour at the middle of the band: four bands use 0.125, 0.375, 0.625 and
            // 0.875.
            const double t = (k + 0.5) / bands;
            HBRUSH brush = CreateSolidBrush(color(a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t));
            // Both edges are computed from the full length, so one band ends exactly where the
            // next begins: a length of 10 in four bands gives 0, 2, 5, 7, 10. When the second
            // vertex comes first, the edges run backwards, hence the minimum and maximum below.
            const int64_t p0 = from + length * k / bands, p1 = from + length * (k + 1) / bands;
            const RECT band = horizontal ? RECT{LONG(std::min(p0, p1)), std::min(a.Y, b.Y), LONG(std::max(p0, p1)),
                                                std::max(a.Y, b.Y)}
                                         : RECT{std::min(a.X, b.X), LONG(std::min(p0, p1)), std::max(a.X, b.X),
                                                LONG(std::max(p0, p1))};
            FillRect(Hdc_, &band, brush);
            DeleteObject(brush);
        }
    }
    SelectObject(Hdc_, oldPen);
}

void TEmfPlayer::CreateBrushFromDib(DWORD type, const TLeReader& r) {
    const uint32_t index = r.U32(8);
    const UINT usage = r.U32(12);
    TRecordDib dib;
    if (!ReadRecordDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), usage, Hdc_, PixelBudget_, dib))
        throw TBadRecord();
    HBRUSH brush = nullptr;
    const bool rle = dib.Dib.Compression == BI_RLE8 || dib.Dib.Compression == BI_RLE4;
    // Monochrome patterns, run-length data and colour tables of palette indices are first drawn
    // into a bitmap. Other bitmaps can go to GDI directly as a packed DIB.
    if (type == EMR_CREATEMONOBRUSH || rle || usage != DIB_RGB_COLORS) {
        HBITMAP pattern = nullptr;
        if (type == EMR_CREATEMONOBRUSH) {
            pattern = MonoBitmapFromDib(Hdc_, dib);
        } else {
            TSourceDC source(Hdc_, dib);
            if (source.Ok()) {
                pattern = static_cast<HBITMAP>(GetCurrentObject(source.DC(), OBJ_BITMAP));
                brush = CreatePatternBrush(pattern);  // the brush keeps a copy
                // This bitmap belongs to the source DC, so the pointer is cleared to keep the code
                // below from making a second brush and deleting the bitmap.
                pattern = nullptr;
            }
        }
        if (pattern) {
            brush = CreatePatternBrush(pattern);
            DeleteObject(pattern);
        }
    } else {
        // CreateDIBPatternBrushPt expects the bits directly behind the header and colour table,
        // while the record may keep them apart.
        std::vector<uint8_t> packed(dib.Dib.InfoBytes + dib.BitsBytes);
        std::memcpy(packed.data(), dib.Info.data(), dib.Dib.InfoBytes);
        std::memcpy(packed.data() + dib.Dib.InfoBytes, dib.Bits, dib.BitsBytes);
        brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
    }
    Store(index, brush);
}

void TEmfPlayer::CreateExtPen(const TLeReader& r) {
    const uint32_t index = r.U32(8);
    const DWORD style = r.U32(28), width = r.U32(32);
    UINT brushStyle = r.U32(36);
    const COLORREF color = r.U32(40);
    const uint32_t hatch = r.U32(44), entries = r.U32(48);
    if (entries > (r.Size() - 52) / 4) throw TBadRecord();
    std::vector<DWORD> styles(entries);
    for (uint32_t i = 0; i < entries; ++i) styles[i] = r.U32(52 + size_t(i) * 4);
    // Pattern brushes would need a bitmap that this pen does not read, so they become solid in the
    // record's colour.
    if (brushStyle != BS_SOLID && brushStyle != BS_HATCHED && brushStyle != BS_NULL) brushStyle = BS_SOLID;
    const LOGBRUSH brush{brushStyle, color, hatch};
    // GDI wants a null pointer, not an empty array, when there are no custom dash lengths.
    HPEN pen = ExtCreatePen(style, width, &brush, entries, entries ? styles.data() : nullptr);
    if (!pen) {
        // What the pen allows, when its full description is refused.
        UINT dash = style & PS_STYLE_MASK;
        if (dash > PS_INSIDEFRAME) dash = PS_SOLID;
        // The width is limited while still unsigned, so a huge value does not turn negative as an
        // int.
        pen = CreatePen(int(dash), int(std::min<DWORD>(width, kCoordLimit)), brushStyle == BS_NULL ? 0 : color);
        if (brushStyle == BS_NULL && pen) {
            DeleteObject(pen);
            // A null brush should leave no line, so the replacement pen is exchanged for the stock
            // one that draws nothing.
            pen = static_cast<HPEN>(GetStockObject(NULL_PEN));
        }
    }
    Store(index, pen);
}

// Searches from the newest player, so a nested playing is found before the one around it. The
// table must match as well, because two players on this thread may share a DC.
TEmfPlayer* FindPlayer(HDC hdc, HANDLETABLE* table) {
    for (auto it = gPlayers.rbegin(); it != gPlayers.rend(); ++it)
        if ((*it)->Hdc() == hdc && (*it)->Table() == table) return *it;
    return nullptr;
}

// Walks the records of a metafile; `each` returns false to stop.
template <class F>
bool ForEachRecord(const TEnhMetafile& emf, F&& each) {
    // Advances by each record's own size, stored little-endian at offset 4: bytes 0x14, 0, 0, 0
    // mean 20. The sizes are used as they stand, so they must have been validated before; a size
    // of 0 would never move on.
    const uint8_t* data = emf.Bytes();
    size_t offset = 0;
    while (offset + 8 <= emf.RecordsEnd) {
        const size_t size = size_t(data[offset + 4]) | size_t(data[offset + 5]) << 8 | size_t(data[offset + 6]) << 16 |
                            size_t(data[offset + 7]) << 24;
        if (!each(data + offset, size)) return false;
        offset += size;
    }
    return true;
}

}  // namespace
}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rect) {
    auto emf = EnhMetafileOf(hemf);
    if (!emf || !rect || !DCOf(hdc)) return FALSE;
    TPlayNesting nesting;
    if (!nesting.Allowed()) return FALSE;
    try {
        TEmfPlayer player(hdc, hemf, emf);
        if (!player.Begin(rect)) return FALSE;
        ForEachRecord(*emf, [&](const uint8_t* record, size_t size) {
            // The result is ignored on purpose of the loop: a bad record is skipped, Failed_
            // remembers it, and only an exhausted limit stops the walk.
            player.Play(record, size);
            return !player.Exhausted();
        });
        return player.Failed() || player.Exhausted() ? FALSE : TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hemf, ENHMFENUMPROC proc, LPVOID data, const RECT* rect) {
    auto emf = EnhMetafileOf(hemf);
    // A rectangle and a valid DC are required only when a target is given; without one the
    // callback just sees the records.
    if (!emf || !proc || (hdc && (!rect || !DCOf(hdc)))) return FALSE;
    TPlayNesting nesting;
    if (!nesting.Allowed()) return FALSE;
    try {
        TEmfPlayer player(hdc, hemf, emf);
        if (!player.Begin(rect)) return FALSE;
        const bool complete = ForEachRecord(*emf, [&](const uint8_t* record, size_t) {
            // Nothing is drawn here unless the callback passes the record to
            // PlayEnhMetaFileRecord, which finds this player by the same DC and table. A return of
            // 0 ends the walk and makes the result FALSE; a record that failed to play does not.
            return proc(hdc, player.Table(), reinterpret_cast<const ENHMETARECORD*>(record), int(player.TableSize()),
                        reinterpret_cast<LPARAM>(data)) != 0;
        });
        return complete ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, UINT handles) {
    if (!hdc || !table || !record) return FALSE;
    // Works only while a player for this DC and table is alive on the same thread, that is, from
    // inside an enumeration callback.
    TEmfPlayer* player = FindPlayer(hdc, table);
    if (!player || handles != player->TableSize()) return FALSE;
    // A record inside the metafile is bounded by it; another one the caller
    // vouches for with its size.
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    const uint8_t* begin = player->Emf().Bytes();
    const uint8_t* end = begin + player->Emf().RecordsEnd;
    size_t size = record->nSize;
    // A record starting 40 bytes before the end is cut to 40 bytes even if it claims 100, so
    // reading stays within the metafile.
    if (bytes >= begin && bytes < end) size = std::min<size_t>(size, size_t(end - bytes));
    // Records are made of 4-byte units and are at least as long as their type and size fields.
    if (size < 8 || size % 4 != 0) return FALSE;
    return player->Play(bytes, size) ? TRUE : FALSE;
}
