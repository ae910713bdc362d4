// Recording enhanced metafiles: the recording DC, the records each drawing
// call becomes, the objects the metafile creates as they are first selected,
// and the header and end record written when the recording closes.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_api.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/path.h"
#include "platform/gdi/text_defs.h"

namespace vlx::platform::gdi {

// ---- live recorders, told when an object they used is deleted

namespace {

// Live holds raw pointers. A recorder adds itself in its constructor and removes itself in its
// destructor, both under Lock, so the list never owns a recorder or keeps one alive.
struct TRecorderRegistry {
    std::mutex Lock;
    std::vector<TMetaRecorder*> Live;
};

TRecorderRegistry& Registry() {
    static TRecorderRegistry* registry = new TRecorderRegistry;  // outlives statics that delete objects
    return *registry;
}

// Mirrors the length of the registry's list. It changes under the registry's lock but is read
// without it, so deleting an object while nothing records costs one atomic load.
std::atomic<int> gLiveRecorders{0};

}  // namespace

TMetaRecorder::TMetaRecorder() {
    TRecorderRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Live.push_back(this);
    ++gLiveRecorders;
}

TMetaRecorder::~TMetaRecorder() {
    TRecorderRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Live.erase(std::remove(r.Live.begin(), r.Live.end(), this), r.Live.end());
    --gLiveRecorders;
}

// Tells every live recorder that a handle is going away, so that none goes on matching the handle
// value to the object that used to own it.
void ForgetRecordedObject(HGDIOBJ handle) {
    if (gLiveRecorders.load() == 0 || !handle) return;
    TRecorderRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    // ObjectDeleted runs with the registry's lock held, and the mutex is not recursive. An
    // implementation must not create or destroy a recorder, or delete an object in a way that
    // comes back here, or it would deadlock.
    for (TMetaRecorder* recorder : r.Live) recorder->ObjectDeleted(handle);
}

void RecordText(TDeviceContext& dc, const TMetaText& text) {
    if (dc.Recorder) dc.Recorder->Text(dc, text);
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A box in device units that grows point by point.
struct TBounds {
    // The box starts inside out, so the first point added sets all four sides and no separate flag
    // is needed for "nothing yet".
    double L = kInf, T = kInf, R = -kInf, B = -kInf;

    void Add(TPointD p) {
        // A NaN or infinite coordinate is dropped whole. An infinite one would otherwise stretch
        // the box to the coordinate limit.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
        L = std::min(L, p.X);
        T = std::min(T, p.Y);
        R = std::max(R, p.X);
        B = std::max(B, p.Y);
    }
    // A single point gives L equal to R, which counts as not empty.
    bool Empty() const { return L > R; }
    // The pixels it touches with `pad` around, inclusive on every side.
    RECT Pixels(double pad) const {
        // Right below left is the mark for "nothing drawn"; Bound tests for it before it touches
        // the header's bounds.
        if (Empty()) return RECT{0, 0, -1, -1};
        // Clamped while still a double, because converting a double outside LONG's range is
        // undefined behaviour.
        auto c = [](double v) { return LONG(std::clamp(v, -double(kCoordLimit), double(kCoordLimit))); };
        // Rounds outwards on each side: a box from 10 to 20 with a pad of 0.5 becomes 9 to 21.
        return RECT{c(std::floor(L - pad)), c(std::floor(T - pad)), c(std::ceil(R + pad)), c(std::ceil(B + pad))};
    }
};

// Half the width the DC's pen draws with, in device pixels.
double PenPad(TDeviceContext& dc) {
    // No pen, or a null pen, draws no outline and so adds nothing to the box.
    const TPen* pen = dc.State.Pen.get();
    if (!pen || pen->Dash() == PS_NULL) return 0;
    // An extended pen says itself whether it is geometric. A plain pen counts as cosmetic at width
    // 0 or 1, whatever the transform does.
    const bool cosmetic = pen->Extended ? !pen->Geometric() : pen->Width <= 1;
    if (cosmetic) return 0.5;
    const TMatrix& m = dc.ToDevice();
    // Half the width times the mean of the two scales, hence the division by 4. A pen of width 10
    // with both scales at 2 gives 10 * 4 / 4 + 0.5 = 10.5 pixels.
    return pen->Width * (m.ScaleX() + m.ScaleY()) / 4 + 0.5;
}

// Tells whether a point survives the narrowing to int16_t that DoPoly does for the short record
// forms.
bool Fits16(const POINT& p) { return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767; }

// Maps a poly record to its form with 16-bit coordinates. A type without an entry here comes back
// unchanged.
DWORD Small(DWORD type) {
    switch (type) {
        case EMR_POLYBEZIER: return EMR_POLYBEZIER16;
        case EMR_POLYGON: return EMR_POLYGON16;
        case EMR_POLYLINE: return EMR_POLYLINE16;
        case EMR_POLYBEZIERTO: return EMR_POLYBEZIERTO16;
        case EMR_POLYLINETO: return EMR_POLYLINETO16;
        case EMR_POLYPOLYLINE: return EMR_POLYPOLYLINE16;
        case EMR_POLYPOLYGON: return EMR_POLYPOLYGON16;
        default: return type;
    }
}

// Builds the metafile in one byte vector: room for the header first, then each record appended in
// drawing order, and the header filled in by Finish once the totals are known. The public
// overrides only wrap their work in Guarded, so trouble while recording never reaches the drawing
// call. It shows up as a null result from Finish.
class TEmfRecorder final : public TMetaRecorder {
public:
    struct TSetup {
        SIZE Device{}, Millimeters{}, Micrometers{};
        // The frame the caller asked for, in 0.01 mm. When it is absent, Finish works one out from
        // the bounds of what was drawn.
        std::optional<RECT> Frame;
        // Either empty or already closed by two zeros, which are counted in its size and so in the
        // header's character count.
        std::u16string Description;
        std::u16string FileName;
    };

    explicit TEmfRecorder(TSetup setup) : Setup_(std::move(setup)) {
        Used_.push_back(1);  // index 0 names the metafile itself
        // Two bytes a character, rounded up to a multiple of 4 so that the first record starts
        // aligned. With 9 characters, 18 bytes become 20 and the header takes 128 bytes in all.
        const size_t descriptionBytes = Setup_.Description.empty() ? 0 : (Setup_.Description.size() * 2 + 3) / 4 * 4;
        HeaderSize_ = 108 + descriptionBytes;
        // Filling with zeros matters: header fields that Finish does not patch, and the padding
        // after the description, stay zero.
        Data_.assign(HeaderSize_, 0);
        for (size_t i = 0; i < Setup_.Description.size(); ++i) Out_.Patch16(108 + 2 * i, Setup_.Description[i]);
    }

    const std::u16string& FileName() const { return Setup_.FileName; }

    void Call(TDeviceContext& dc, DWORD type, std::span<const int32_t> fields) override {
        Guarded([&] { DoCall(dc, type, fields); });
    }
    void Transform(TDeviceContext&, DWORD type, const XFORM& x, DWORD mode) override {
        Guarded([&] {
            const size_t start = Begin(type);
            for (FLOAT v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}) Out_.F32(v);
            // Only the modify record carries a mode; the other transform record ends after the six
            // matrix values.
            if (type == EMR_MODIFYWORLDTRANSFORM) Out_.U32(mode);
            End(start);
        });
    }
    void Poly(TDeviceContext& dc, DWORD type, std::span<const POINT> points, std::span<const DWORD> counts) override {
        Guarded([&] { DoPoly(dc, type, points, counts); });
    }
    void Select(TDeviceContext& dc, const std::shared_ptr<TGdiObject>& object) override {
        Guarded([&] {
            // The index is settled before Begin because IndexFor may append a creation record of
            // its own, which would otherwise land in the middle of this one.
            const uint32_t index = IndexFor(dc, *object);
            const size_t start = Begin(object->Kind == TObjectKind::Palette ? EMR_SELECTPALETTE : EMR_SELECTOBJECT);
            Out_.U32(index);
            End(start);
        });
    }
    void ClipRegion(TDeviceContext&, const TRegion* region, int mode) override {
        Guarded([&] {
            const size_t start = Begin(EMR_EXTSELECTCLIPRGN);
            // A null region is written as a data size of zero with no region data after the mode.
            Out_.U32(region ? uint32_t(RegionDataBytes(*region)) : 0);
            Out_.U32(uint32_t(mode));
            if (region) WriteRegionData(Out_, *region);
            End(start);
        });
    }
    void PaintRegion(TDeviceContext& dc, DWORD type, const TRegion& region, const std::shared_ptr<TBrush>& brush, int w,
                     int h) override {
        Guarded([&] { DoPaintRegion(dc, type, region, brush, w, h); });
    }
    void Blit(TDeviceContext& dc, const TMetaBlit& blit) override {
        Guarded([&] { DoBlit(dc, blit); });
    }
    void Text(TDeviceContext& dc, const TMetaText& text) override {
        Guarded([&] { DoText(dc, text); });
    }
    void Comment(TDeviceContext&, std::span<const uint8_t> data) override {
        Guarded([&] {
            // Thrown before anything is copied. Guarded turns it into a failed recording, so an
            // oversized comment costs the whole metafile and not just this record.
            if (data.size() > kMaxMetafileBytes) throw std::bad_alloc();
            const size_t start = Begin(EMR_GDICOMMENT);
            Out_.U32(uint32_t(data.size()));
            Out_.Bytes(data.data(), data.size());
            End(start);
        });
    }
    void ObjectDeleted(HGDIOBJ handle) override {
        // Objects this metafile never used are not in the map and leave no trace in it.
        auto it = Objects_.find(handle);
        if (it == Objects_.end()) return;
        const uint32_t index = it->second;
        // The mapping goes first. A later object may be given the same handle value, and it must
        // get a creation record of its own instead of the old index.
        Objects_.erase(it);
        Guarded([&] { DeleteIndex(index); });
    }

    // The finished metafile; null when recording failed.
    std::shared_ptr<TEnhMetafile> Finish();

private:
    template <class F>
    void Guarded(F&& f) {
        // Failure is final. An exception can leave a half-written record at the end of Data_, so
        // nothing more may be appended and Finish returns null.
        if (Failed_) return;
        try {
            f();
            // Checked after each step, so the data can pass the limit by what one step wrote
            // before recording stops.
            if (Data_.size() > kMaxMetafileBytes) Failed_ = true;
        } catch (const std::bad_alloc&) {
            // bad_alloc also serves as the code's own signal to give up, for instance when the
            // handle table is full, and not only for real memory shortage.
            Failed_ = true;
        } catch (const std::length_error&) {
            Failed_ = true;
        }
    }

    // Writes the type and a zero where the size belongs, and returns the record's offset. End
    // needs that offset to fill in the size, so the two calls go in pairs.
    size_t Begin(DWORD type) {
        const size_t start = Out_.Size();
        Out_.U32(type);
        Out_.U32(0);
        return start;
    }
    void End(size_t start) {
        // The padding comes before the size is taken, because the stored size includes it. A
        // comment of 5 bytes takes 8 + 4 + 5 = 17 bytes, is padded to 20 and is stored as 20.
        Out_.Align(4);
        Out_.Patch32(start + 4, uint32_t(Out_.Size() - start));
        ++Records_;
    }
    // A record of a large picture reserves its room and some more first,
    // so that neither it nor the small records after it move the whole
    // metafile to a larger block while it is written.
    void ReserveLarge(size_t recordBytes) {
        constexpr size_t kLarge = size_t(1) << 20;
        if (recordBytes >= kLarge) Out_.Reserve(recordBytes + 64 * 1024);
    }
    void WriteRect(const RECT& r) {
        for (LONG v : {r.left, r.top, r.right, r.bottom}) Out_.I32(v);
    }
    // Notes a drawing's device box in the header's bounds and returns it.
    RECT Bound(const TBounds& box, double pad) {
        const RECT r = box.Pixels(pad);
        // An empty box leaves the header's bounds alone, but the caller still gets the inverted
        // rectangle to write into its record.
        if (r.left <= r.right && r.top <= r.bottom) {
            if (!HasBounds_) {
                // The first box is taken as it is. Merging it with the initial 0, 0, -1, -1 would
                // pull the bounds towards the origin.
                Bounds_ = r;
                HasBounds_ = true;
            } else {
                Bounds_.left = std::min(Bounds_.left, r.left);
                Bounds_.top = std::min(Bounds_.top, r.top);
                Bounds_.right = std::max(Bounds_.right, r.right);
                Bounds_.bottom = std::max(Bounds_.bottom, r.bottom);
            }
        }
        return r;
    }
    // All four corners are transformed, not just two, because under rotation or shear any of them
    // can be the outermost. The corners may come in any order, so mirrored extents work too. The
    // 64-bit parameters let callers add a width to a position without overflow.
    static void AddBox(TBounds& box, TDeviceContext& dc, int64_t l, int64_t t, int64_t r, int64_t b) {
        for (auto [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{r, b}, std::pair{l, b}})
            box.Add(dc.DevicePointD(double(x), double(y)));
    }

    void DoCall(TDeviceContext& dc, DWORD type, std::span<const int32_t> f);
    void DoPoly(TDeviceContext& dc, DWORD type, std::span<const POINT> points, std::span<const DWORD> counts);
    void DoPaintRegion(TDeviceContext& dc, DWORD type, const TRegion& region, const std::shared_ptr<TBrush>& brush,
                       int w, int h);
    void DoBlit(TDeviceContext& dc, const TMetaBlit& b);
    void DoText(TDeviceContext& dc, const TMetaText& t);

    // The index of an object in the metafile's table, creating it first
    // when the metafile does not have it; stock objects have their own.
    uint32_t IndexFor(TDeviceContext& dc, const TGdiObject& object);
    uint32_t NewIndex();
    void DeleteIndex(uint32_t index);
    void WriteCreate(TDeviceContext& dc, const TGdiObject& object, uint32_t index);
    // A brush that is not registered (made for one call): its index, and
    // afterwards DeleteIndex.
    uint32_t BrushIndex(TDeviceContext& dc, const std::shared_ptr<TBrush>& brush, bool& temporary);

    TSetup Setup_;
    std::vector<uint8_t> Data_;
    // Writes into Data_ by reference, so moving Data_ away in Finish ends the recorder's useful
    // life.
    TLeWriter Out_{Data_};
    size_t HeaderSize_ = 108;
    uint32_t Records_ = 1;  // the header
    // Maps a registered object's handle to its index in the metafile. Stock objects and objects
    // without a handle are never entered.
    std::unordered_map<HGDIOBJ, uint32_t> Objects_;
    // One flag per slot of the metafile's handle table, nonzero while the slot is taken. It never
    // shrinks, so its size is the largest table playback needs, which is what the header reports.
    std::vector<uint8_t> Used_;
    RECT Bounds_{0, 0, -1, -1};
    bool HasBounds_ = false;
    // Entries gathered from the palettes created so far, at most 1024, for the end record.
    std::vector<PALETTEENTRY> Palette_;
    bool Failed_ = false;
};

void TEmfRecorder::DoCall(TDeviceContext& dc, DWORD type, std::span<const int32_t> f) {
    // A field the caller did not pass reads as 0 when the box is computed.
    auto field = [&](size_t i) { return i < f.size() ? f[i] : 0; };
    if (type == EMR_STROKEPATH || type == EMR_FILLPATH || type == EMR_STROKEANDFILLPATH) {
        // The path's points go into the box without DevicePointD, since they are held in device
        // units already.
        TBounds box;
        if (dc.Path)
            for (const TPath::TFigure& figure : dc.Path->Figures)
                for (const TPointD& p : figure.Points) box.Add(p);
        const size_t start = Begin(type);
        // Filling alone draws no outline, so only the two stroking forms are widened by the pen.
        WriteRect(Bound(box, type == EMR_FILLPATH ? 0 : PenPad(dc)));
        End(start);
        return;
    }
    // These records carry no bounds of their own: the fields are copied as passed, and the box
    // computed afterwards only feeds the header's bounds.
    const size_t start = Begin(type);
    for (int32_t v : f) Out_.I32(v);
    End(start);
    TBounds box;
    switch (type) {
        case EMR_LINETO:
            // The line starts at the DC's current position, so this has to run before the DC moves
            // that position to the line's end.
            box.Add(dc.DevicePointD(dc.State.CurPos.x, dc.State.CurPos.y));
            box.Add(dc.DevicePointD(field(0), field(1)));
            Bound(box, PenPad(dc));
            break;
        case EMR_RECTANGLE:
        case EMR_ELLIPSE:
        case EMR_ROUNDRECT:
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE:
            // The first four fields are the box of the figure; the corner sizes or radial points
            // that follow cannot make the drawing larger.
            AddBox(box, dc, field(0), field(1), field(2), field(3));
            // ArcTo also draws a line from the current position to the start of the arc, and that
            // line may lie outside the ellipse's box.
            if (type == EMR_ARCTO) box.Add(dc.DevicePointD(dc.State.CurPos.x, dc.State.CurPos.y));
            Bound(box, PenPad(dc));
            break;
        case EMR_SETPIXELV:
        case EMR_EXTFLOODFILL:
            box.Add(dc.DevicePointD(field(0), field(1)));
            Bound(box, 0.5);
            break;
        default: break;
    }
}

void TEmfRecorder::DoPoly(TDeviceContext& dc, DWORD type, std::span<const POINT> points,
                          std::span<const DWORD> counts) {
    // One point outside the 16-bit range makes the whole record use 32-bit coordinates. With x
    // values 5 and 40000, both are written as 32-bit.
    const bool small = std::all_of(points.begin(), points.end(), Fits16);
    const bool polyPoly = type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON;
    TBounds box;
    // The "to" forms start from the current position, which is not among the points and is added
    // to the box only; playback has its own current position.
    if (type == EMR_POLYLINETO || type == EMR_POLYBEZIERTO)
        box.Add(dc.DevicePointD(dc.State.CurPos.x, dc.State.CurPos.y));
    for (const POINT& p : points) box.Add(dc.DevicePointD(p.x, p.y));
    const size_t start = Begin(small ? Small(type) : type);
    WriteRect(Bound(box, PenPad(dc)));
    // The poly-poly forms store the number of figures, the total number of points and then each
    // figure's count. The others store just the number of points.
    if (polyPoly) {
        Out_.U32(uint32_t(counts.size()));
        Out_.U32(uint32_t(points.size()));
        for (DWORD c : counts) Out_.U32(c);
    } else {
        Out_.U32(uint32_t(points.size()));
    }
    for (const POINT& p : points) {
        if (small) {
            Out_.I16(int16_t(p.x));
            Out_.I16(int16_t(p.y));
        } else {
            Out_.I32(p.x);
            Out_.I32(p.y);
        }
    }
    End(start);
}

// Hands out the lowest free slot before growing the table. With 1, 2 and 3 taken and 2 then
// deleted, the next object gets 2 and the table stays at four slots.
uint32_t TEmfRecorder::NewIndex() {
    for (size_t i = 1; i < Used_.size(); ++i) {
        if (!Used_[i]) {
            Used_[i] = 1;
            return uint32_t(i);
        }
    }
    if (Used_.size() >= 0xFFFF) throw std::bad_alloc();  // the header counts handles in 16 bits
    Used_.push_back(1);
    return uint32_t(Used_.size() - 1);
}

// Writes the deletion into the metafile and frees the slot, so a later creation record may reuse
// the index. Both have to happen together, or playback and Used_ would disagree about the slot.
void TEmfRecorder::DeleteIndex(uint32_t index) {
    const size_t start = Begin(EMR_DELETEOBJECT);
    Out_.U32(index);
    End(start);
    if (index < Used_.size()) Used_[index] = 0;
}

uint32_t TEmfRecorder::IndexFor(TDeviceContext& dc, const TGdiObject& object) {
    const int stock = StockIndexOf(object);
    // Stock objects exist on every system, so they are named by a flagged number and need neither
    // a creation record nor a slot.
    if (stock >= 0) return ENHMETA_STOCK_OBJECT | uint32_t(stock);
    if (object.Handle) {
        auto it = Objects_.find(object.Handle);
        if (it != Objects_.end()) return it->second;
    }
    const uint32_t index = NewIndex();
    WriteCreate(dc, object, index);
    // Remembered only after the creation record is written. An object without a handle is not
    // remembered at all, so each call for it makes a new index, which the caller must delete.
    if (object.Handle) Objects_[object.Handle] = index;
    return index;
}

uint32_t TEmfRecorder::BrushIndex(TDeviceContext& dc, const std::shared_ptr<TBrush>& brush, bool& temporary) {
    temporary = brush && !brush->Handle;
    // No brush is recorded as the stock null brush, which paints nothing.
    if (!brush) return ENHMETA_STOCK_OBJECT | NULL_BRUSH;
    return IndexFor(dc, *brush);
}

void TEmfRecorder::WriteCreate(TDeviceContext& dc, const TGdiObject& object, uint32_t index) {
    switch (object.Kind) {
        case TObjectKind::Pen: {
            const auto& pen = static_cast<const TPen&>(object);
            if (!pen.Extended) {
                const size_t start = Begin(EMR_CREATEPEN);
                Out_.U32(index);
                Out_.U32(pen.Style);
                Out_.I32(pen.Width);
                // A plain pen's width is stored as a point, and this is its unused y part.
                Out_.I32(0);
                Out_.U32(pen.Color);
                End(start);
                return;
            }
            const size_t start = Begin(EMR_EXTCREATEPEN);
            Out_.U32(index);
            for (int i = 0; i < 4; ++i) Out_.U32(0);  // no pattern bitmap
            Out_.U32(pen.Style);
            Out_.U32(DWORD(pen.Width));
            Out_.U32(pen.BrushStyle);
            Out_.U32(pen.Color);
            Out_.U32(0);
            Out_.U32(DWORD(pen.UserStyle.size()));
            for (DWORD v : pen.UserStyle) Out_.U32(v);
            End(start);
            return;
        }
        case TObjectKind::Brush: {
            const auto& brush = static_cast<const TBrush&>(object);
            if (brush.Pattern) {
                const TSurface& s = brush.Pattern->Surface;
                const bool mono = s.Format.MonoDdb;
                std::vector<uint8_t> info, bits;
                // A pattern that cannot be packed fails the whole recording, because later records
                // would refer to a brush the metafile does not contain.
                if (!PackDib(s, s.Bounds(), nullptr, info, bits)) throw std::bad_alloc();
                const size_t start = Begin(mono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT);
                Out_.U32(index);
                Out_.U32(DIB_RGB_COLORS);
                // Offset of the bitmap header from the start of the record: 8 bytes of type and
                // size plus six 4-byte fields. The pixels follow directly after it.
                Out_.U32(32);
                Out_.U32(uint32_t(info.size()));
                Out_.U32(uint32_t(32 + info.size()));
                Out_.U32(uint32_t(bits.size()));
                Out_.Bytes(info.data(), info.size());
                Out_.Bytes(bits.data(), bits.size());
                End(start);
                return;
            }
            const size_t start = Begin(EMR_CREATEBRUSHINDIRECT);
            Out_.U32(index);
            if (brush.SysColorIndex >= 0) {
                Out_.U32(BS_SOLID);
                // The system colour is looked up now and stored as a plain colour, so playback
                // shows the colour of recording time even if the system colours differ by then.
                Out_.U32(SystemColor(brush.SysColorIndex));
                Out_.U32(0);
            } else {
                Out_.U32(brush.Style == BS_HATCHED || brush.Style == BS_NULL ? brush.Style : BS_SOLID);
                Out_.U32(brush.Color);
                Out_.U32(brush.Style == BS_HATCHED ? uint32_t(brush.Hatch) : 0);
            }
            End(start);
            return;
        }
        case TObjectKind::Font: {
            LOGFONTW font{};
            // A font that cannot describe itself in full is recorded as an all-zero LOGFONTW, so
            // the index still has an object behind it.
            if (static_cast<const TFontObject&>(object).Describe(int(sizeof(font)), &font) < int(sizeof(font)))
                font = LOGFONTW{};
            const size_t start = Begin(EMR_EXTCREATEFONTINDIRECTW);
            Out_.U32(index);
            for (LONG v : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
                Out_.I32(v);
            for (BYTE v : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                           font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
                Out_.U8(v);
            for (WCHAR c : font.lfFaceName) Out_.U16(c);
            // The LOGFONTW fields written above take 20 + 8 + 64 = 92 bytes of the 320.
            Out_.Zeros(320 - 92);  // the rest of the panose form: full name, style, version, panose
            End(start);
            return;
        }
        case TObjectKind::Palette: {
            const auto& palette = static_cast<const TPalette&>(object);
            const size_t start = Begin(EMR_CREATEPALETTE);
            Out_.U32(index);
            Out_.U16(0x300);
            Out_.U16(uint16_t(palette.Entries.size()));
            for (const PALETTEENTRY& e : palette.Entries) {
                Out_.U8(e.peRed);
                Out_.U8(e.peGreen);
                Out_.U8(e.peBlue);
                Out_.U8(e.peFlags);
                // Past 1024 entries the creation record is still complete; only the list for the
                // end record stops growing.
                if (Palette_.size() < 1024) Palette_.push_back(e);
            }
            End(start);
            return;
        }
        default: (void)dc; throw std::bad_alloc();
    }
}

void TEmfRecorder::DoPaintRegion(TDeviceContext& dc, DWORD type, const TRegion& region,
                                 const std::shared_ptr<TBrush>& brush, int w, int h) {
    bool temporary = false;
    // Inverting, and painting with the current brush, name no brush in their records. For the
    // others the index is fetched before Begin, as a temporary brush writes its creation record
    // here.
    const uint32_t brushIndex = type == EMR_INVERTRGN || type == EMR_PAINTRGN ? 0 : BrushIndex(dc, brush, temporary);
    TBounds box;
    if (!region.IsEmpty()) {
        const RECT& r = region.Bounds();
        AddBox(box, dc, r.left, r.top, r.right, r.bottom);
    }
    const size_t start = Begin(type);
    WriteRect(Bound(box, type == EMR_FRAMERGN ? 0.5 : 0));
    Out_.U32(uint32_t(RegionDataBytes(region)));
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN) Out_.U32(brushIndex);
    if (type == EMR_FRAMERGN) {
        Out_.I32(w);
        Out_.I32(h);
    }
    WriteRegionData(Out_, region);
    End(start);
    // A brush made for one call leaves three records: create, draw, delete. Without the last one,
    // each such call would take up another slot.
    if (temporary) DeleteIndex(brushIndex);
}

void TEmfRecorder::DoBlit(TDeviceContext& dc, const TMetaBlit& b) {
    TBounds box;
    // The far corner is summed in 64 bits, as position plus size may exceed an int. A negative
    // width or height simply swaps the corners.
    AddBox(box, dc, b.X, b.Y, int64_t(b.X) + b.W, int64_t(b.Y) + b.H);
    const RECT bounds = Bound(box, 0);
    std::vector<uint8_t> info, maskInfo, maskBits;

    // These two take their pixels from the caller's memory, so the bitmap is copied in the format
    // it came in, without going through a source DC.
    if (b.Type == EMR_STRETCHDIBITS || b.Type == EMR_SETDIBITSTODEVICE) {
        const std::vector<PALETTEENTRY>* palette = dc.State.Palette ? &dc.State.Palette->Entries : nullptr;
        TDibInfo dib;
        if (!b.Info || !b.Bits || !ParseBitmapInfo(b.Info, SIZE_MAX, b.Usage, palette, dib)) return;
        size_t bitsBytes = size_t(dib.ImageBytes);
        // Run-length rows have no fixed length, so a count of scans cannot be turned into bytes
        // and the image size from the header is kept.
        const bool rle = dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4;
        // Only the scans passed are there to be read, and never more than the bitmap's height.
        // With a stride of 400 and 30 scans of a 100-row bitmap, 12000 bytes are copied.
        if (b.Type == EMR_SETDIBITSTODEVICE && !rle)
            bitsBytes = size_t(dib.Stride) * std::min<size_t>(b.Scans, size_t(dib.Height));
        const auto* infoBytes = static_cast<const uint8_t*>(b.Info);
        const auto* bitBytes = static_cast<const uint8_t*>(b.Bits);
        info.assign(infoBytes, infoBytes + dib.InfoBytes);
        // Size of the record's fixed part, and so the offset of the bitmap header: 68 bytes common
        // to both, then three fields here or two for the other type.
        const uint32_t fixed = b.Type == EMR_STRETCHDIBITS ? 80 : 76;
        ReserveLarge(fixed + info.size() + bitsBytes);
        const size_t start = Begin(b.Type);
        WriteRect(bounds);
        Out_.I32(b.X);
        Out_.I32(b.Y);
        Out_.I32(b.SrcX);
        Out_.I32(b.SrcY);
        Out_.I32(b.SrcW);
        Out_.I32(b.SrcH);
        Out_.U32(fixed);
        Out_.U32(uint32_t(info.size()));
        Out_.U32(uint32_t(fixed + info.size()));
        Out_.U32(uint32_t(bitsBytes));
        Out_.U32(b.Usage);
        if (b.Type == EMR_STRETCHDIBITS) {
            Out_.U32(b.Rop);
            Out_.I32(b.W);
            Out_.I32(b.H);
        } else {
            Out_.U32(b.StartScan);
            Out_.U32(b.Scans);
        }
        Out_.Bytes(info.data(), info.size());
        Out_.Bytes(bitBytes, bitsBytes);
        End(start);
        return;
    }

    // The pixels of the source rectangle, taken from the source DC now.
    int srcX = 0, srcY = 0, srcW = b.SrcW, srcH = b.SrcH;
    COLORREF sourceBk = 0xFFFFFF;
    TSourcePixels pixels;
    // On success the packed bitmap may cover a different rectangle from the one asked for, so the
    // source position and size are replaced by those that fit it. Without a source the bitmap
    // header stays empty.
    if (b.Source && PackSourceDib(dc, *b.Source, b.SrcX, b.SrcY, b.SrcW, b.SrcH, pixels)) {
        info = std::move(pixels.Info);
        srcX = pixels.X;
        srcY = pixels.Y;
        srcW = pixels.W;
        srcH = pixels.H;
    }
    if (b.Source) sourceBk = b.Source->ResolveColor(b.Source->State.BkColor);
    if (b.Type == EMR_MASKBLT && b.Mask) {
        // The mask is not scaled, so its rectangle has the size of the destination. A negative
        // width or height only gives the direction, hence the absolute values.
        const RECT r{b.MaskX, b.MaskY, int(ClampCoord(int64_t(b.MaskX) + std::abs(b.W))),
                     int(ClampCoord(int64_t(b.MaskY) + std::abs(b.H)))};
        if (!PackDib(b.Mask->Surface, r, nullptr, maskInfo, maskBits)) {
            // A mask that cannot be packed is left out, and the record then carries zero offsets
            // and sizes for it.
            maskInfo.clear();
            maskBits.clear();
        }
    }

    // A pattern that is not the DC's brush is selected around the record.
    bool temporary = false;
    uint32_t patternIndex = 0;
    // Compares the pointers, not the contents: an equal brush in another object still gets
    // selected around the record.
    const bool swapBrush = b.Brush && b.Brush != dc.State.Brush;
    if (swapBrush) {
        patternIndex = BrushIndex(dc, b.Brush, temporary);
        const size_t start = Begin(EMR_SELECTOBJECT);
        Out_.U32(patternIndex);
        End(start);
    }

    // Fixed sizes behind the offsets below. The common part is 100 bytes, a mask adds seven fields
    // for 128 and a source size adds two for 108. Adding a field means changing these numbers too.
    const uint32_t fixed = b.Type == EMR_BITBLT ? 100 : b.Type == EMR_MASKBLT ? 128 : 108;
    const size_t bitsBytes = pixels.Rows.Bytes();
    ReserveLarge(fixed + info.size() + bitsBytes + maskInfo.size() + maskBits.size());
    const size_t start = Begin(b.Type);
    WriteRect(bounds);
    Out_.I32(b.X);
    Out_.I32(b.Y);
    Out_.I32(b.W);
    Out_.I32(b.H);
    Out_.U32(b.Rop);
    Out_.I32(srcX);
    Out_.I32(srcY);
    // The identity matrix: the source position and size above already refer to the packed bitmap,
    // so nothing is left to transform.
    for (FLOAT v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) Out_.F32(v);
    Out_.U32(sourceBk);
    Out_.U32(DIB_RGB_COLORS);
    Out_.U32(info.empty() ? 0 : fixed);
    Out_.U32(uint32_t(info.size()));
    Out_.U32(info.empty() ? 0 : uint32_t(fixed + info.size()));
    Out_.U32(uint32_t(bitsBytes));
    if (b.Type == EMR_MASKBLT) {
        // The parts follow one another: fixed fields, bitmap header, bitmap bits, mask header,
        // mask bits. The order of the writes at the end has to match these sums.
        const size_t maskAt = fixed + info.size() + bitsBytes;
        // The mask position is zero because only the needed part of the mask was packed.
        Out_.I32(0);
        Out_.I32(0);
        Out_.U32(DIB_RGB_COLORS);
        Out_.U32(maskInfo.empty() ? 0 : uint32_t(maskAt));
        Out_.U32(uint32_t(maskInfo.size()));
        Out_.U32(maskInfo.empty() ? 0 : uint32_t(maskAt + maskInfo.size()));
        Out_.U32(uint32_t(maskBits.size()));
    } else if (b.Type != EMR_BITBLT) {
        Out_.I32(srcW);
        Out_.I32(srcH);
    }
    Out_.Bytes(info.data(), info.size());
    // The source's rows go straight into the record.
    pixels.Rows.Pack(0, pixels.Rows.Count, Out_.Extend(bitsBytes));
    Out_.Bytes(maskInfo.data(), maskInfo.size());
    Out_.Bytes(maskBits.data(), maskBits.size());
    End(start);

    if (swapBrush) {
        const size_t back = Begin(EMR_SELECTOBJECT);
        Out_.U32(dc.State.Brush ? IndexFor(dc, *dc.State.Brush) : (ENHMETA_STOCK_OBJECT | WHITE_BRUSH));
        End(back);
        // The temporary brush is deleted last, once the record before has selected another one in
        // its place.
        if (temporary) DeleteIndex(patternIndex);
    }
}

void TEmfRecorder::DoText(TDeviceContext& dc, const TMetaText& t) {
    const size_t n = t.Text.size();
    if (n > 0x100000) return;
    // The rectangle counts only when an option makes use of it; otherwise an empty one is stored.
    const bool hasRect = (t.Options & (ETO_OPAQUE | ETO_CLIPPED)) && t.Rect;
    TBounds box;
    if (hasRect) AddBox(box, dc, t.Rect->left, t.Rect->top, t.Rect->right, t.Rect->bottom);
    if (t.Extent.cx != 0 || t.Extent.cy != 0) {
        // The reference point sits where the alignment puts it.
        const UINT align = dc.State.TextAlign;
        int64_t x0 = t.X, y0 = t.Y;
        // TA_CENTER contains the bit of TA_RIGHT, so it must be compared whole and tested first.
        // Centred text 100 wide at x = 200 gets a box from 150 to 250.
        if ((align & TA_CENTER) == TA_CENTER) {
            x0 -= t.Extent.cx / 2;
        } else if (align & TA_RIGHT) {
            x0 -= t.Extent.cx;
        }
        // TA_BASELINE likewise contains the bit of TA_BOTTOM and is tested first.
        if ((align & TA_BASELINE) == TA_BASELINE) {
            y0 -= t.Extent.cy;
        } else if (align & TA_BOTTOM) {
            y0 -= t.Extent.cy;
        }
        AddBox(box, dc, x0, y0, x0 + t.Extent.cx, y0 + t.Extent.cy + (align & TA_BASELINE ? t.Extent.cy / 3 : 0));
    } else if (!hasRect) {
        // With neither an extent nor a rectangle, the reference point stands in for the text.
        box.Add(dc.DevicePointD(t.X, t.Y));
    }
    const TMatrix& m = dc.ToDevice();
    const size_t stringAt = 76;
    // Rounded up to whole 4-byte units because the advances follow the string. Five characters
    // take 10 bytes, padded to 12, which puts the advances at 76 + 12 = 88.
    const size_t stringBytes = (n * 2 + 3) / 4 * 4;
    // With ETO_PDY each character has a pair of values, one across and one down, so the array is
    // twice as long.
    const size_t dxCount = t.Dx ? ((t.Options & ETO_PDY) ? 2 * n : n) : 0;
    const size_t start = Begin(EMR_EXTTEXTOUTW);
    WriteRect(Bound(box, 0));
    Out_.U32(uint32_t(dc.State.GraphicsMode));
    // Page units to 0.01 mm, for the compatible graphics mode.
    const bool compatible = dc.State.GraphicsMode == GM_COMPATIBLE;
    // At 96 dpi and a scale of 1 this is 2540 / 96, about 26.46 hundredths of a millimetre per
    // unit.
    Out_.F32(compatible ? float(std::fabs(m.M11) * 2540.0 / dc.DpiX) : 0.0f);
    Out_.F32(compatible ? float(std::fabs(m.M22) * 2540.0 / dc.DpiY) : 0.0f);
    Out_.I32(t.X);
    Out_.I32(t.Y);
    Out_.U32(uint32_t(n));
    Out_.U32(n ? uint32_t(stringAt) : 0);
    Out_.U32(t.Options);
    WriteRect(hasRect ? *t.Rect : RECT{});
    Out_.U32(dxCount ? uint32_t(stringAt + stringBytes) : 0);
    for (char16_t c : t.Text) Out_.U16(c);
    Out_.Align(4);
    for (size_t i = 0; i < dxCount; ++i) Out_.I32(t.Dx[i]);
    End(start);
}

// Appends the end record, fills in the header and hands the bytes over. It can be called only
// once, as Data_ is moved out at the end.
std::shared_ptr<TEnhMetafile> TEmfRecorder::Finish() {
    if (Failed_) return nullptr;
    try {
        const size_t eof = Begin(EMR_EOF);
        Out_.U32(uint32_t(Palette_.size()));
        // Offset of the palette entries in the end record: 8 bytes of type and size, then the
        // count and this field.
        Out_.U32(16);
        for (const PALETTEENTRY& e : Palette_) {
            Out_.U8(e.peRed);
            Out_.U8(e.peGreen);
            Out_.U8(e.peBlue);
            Out_.U8(e.peFlags);
        }
        // The end record repeats its own size as its last field, so that field's 4 bytes are
        // added. With two palette entries it is 24 + 4 = 28, the same value End stores at the
        // front.
        Out_.U32(uint32_t(Out_.Size() - eof + 4));
        End(eof);
        if (Data_.size() > kMaxMetafileBytes) return nullptr;

        const RECT bounds = HasBounds_ ? Bounds_ : RECT{0, 0, -1, -1};
        RECT frame;
        if (Setup_.Frame) {
            frame = *Setup_.Frame;
        } else if (HasBounds_) {
            // The bounds in 0.01 mm of the reference device.
            const double sx = Setup_.Micrometers.cx > 0 ? Setup_.Micrometers.cx / 10.0 / Setup_.Device.cx : 2540.0 / 96;
            const double sy = Setup_.Micrometers.cy > 0 ? Setup_.Micrometers.cy / 10.0 / Setup_.Device.cy : 2540.0 / 96;
            frame = RECT{LONG(std::floor(bounds.left * sx)), LONG(std::floor(bounds.top * sy)),
                         LONG(std::ceil(bounds.right * sx)), LONG(std::ceil(bounds.bottom * sy))};
        } else {
            frame = RECT{0, 0, -1, -1};
        }
        const uint32_t descriptionChars = Setup_.Description.empty() ? 0 : uint32_t(Setup_.Description.size());
        // Patched only now, after the end record, because the byte count, record count, handle
        // count and bounds are not final before. Patching writes over bytes already reserved, so
        // the size stored at 48 stays right.
        Out_.Patch32(0, EMR_HEADER);
        Out_.Patch32(4, uint32_t(HeaderSize_));
        size_t at = 8;
        for (LONG v :
             {bounds.left, bounds.top, bounds.right, bounds.bottom, frame.left, frame.top, frame.right, frame.bottom}) {
            Out_.Patch32(at, uint32_t(v));
            at += 4;
        }
        Out_.Patch32(40, ENHMETA_SIGNATURE);
        Out_.Patch32(44, 0x10000);
        Out_.Patch32(48, uint32_t(Data_.size()));
        Out_.Patch32(52, Records_);
        // Counts slot 0 as well. NewIndex keeps the table within 0xFFFF slots, so the cast loses
        // nothing.
        Out_.Patch16(56, uint16_t(Used_.size()));
        Out_.Patch32(60, descriptionChars);
        Out_.Patch32(64, descriptionChars ? 108 : 0);
        Out_.Patch32(68, uint32_t(Palette_.size()));
        Out_.Patch32(72, uint32_t(Setup_.Device.cx));
        Out_.Patch32(76, uint32_t(Setup_.Device.cy));
        Out_.Patch32(80, uint32_t(Setup_.Millimeters.cx));
        Out_.Patch32(84, uint32_t(Setup_.Millimeters.cy));
        Out_.Patch32(100, uint32_t(Setup_.Micrometers.cx));
        Out_.Patch32(104, uint32_t(Setup_.Micrometers.cy));
        return ReadEnhMetafile(std::move(Data_));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace
}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description) {
    // Without a reference DC the screen's resolution applies. A reference DC changes only the
    // resolution; the device size in pixels is the screen's in both cases.
    int dpiX = ScreenDpi(), dpiY = dpiX;
    if (reference) {
        auto ref = DCOf(reference);
        if (!ref) return nullptr;
        dpiX = ref->DpiX;
        dpiY = ref->DpiY;
    }
    const SIZE screen = ScreenSize();
    try {
        TEmfRecorder::TSetup setup;
        setup.Device = screen;
        // Rounds to the nearest millimetre: 1920 pixels at 96 dpi give 508.
        auto mm = [](int pixels, int dpi) { return LONG(std::floor(pixels * 25.4 / dpi + 0.5)); };
        setup.Millimeters = SIZE{mm(screen.cx, dpiX), mm(screen.cy, dpiY)};
        setup.Micrometers =
                SIZE{LONG(std::llround(screen.cx * 25400.0 / dpiX)), LONG(std::llround(screen.cy * 25400.0 / dpiY))};
        if (frame) setup.Frame = *frame;
        if (description) {
            // Two zero-terminated parts and a second zero; the text keeps
            // the zero between them.
            size_t n = 0;
            // Stops at a zero followed by another and steps over the single zero between the
            // parts. "App", zero, "Pic", zero, zero stops at n = 7, with the inner zero kept. The
            // text is cut at 4096 characters.
            while (n < 4096 && !(description[n] == 0 && (n == 0 || description[n + 1] == 0 || description[n - 1] == 0)))
                ++n;
            for (size_t i = 0; i < n; ++i) setup.Description.push_back(description[i]);
            while (!setup.Description.empty() && setup.Description.back() == 0) setup.Description.pop_back();
            // Puts back exactly two closing zeros, so the seven characters of the example are
            // stored as nine, and text cut at the limit is closed as well.
            if (!setup.Description.empty()) setup.Description.append(2, u'\0');
        }
        if (fileName) {
            for (const char16_t* p = fileName; *p && setup.FileName.size() < 32768; ++p) setup.FileName.push_back(*p);
            // A null name means a metafile in memory only, while an empty name makes the call
            // fail.
            if (setup.FileName.empty()) return nullptr;
        }
        auto dc = std::make_shared<TDeviceContext>(TDeviceContext::TType::Info);
        dc->DpiX = dpiX;
        dc->DpiY = dpiY;
        dc->Recorder = std::make_shared<TEmfRecorder>(std::move(setup));
        return RegisterAs<TDeviceContext, HDC>(std::move(dc));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc) return nullptr;
    // A DC that is not recording an enhanced metafile is turned down here, before anything about
    // it has changed.
    auto recorder = std::dynamic_pointer_cast<TEmfRecorder>(dc->Recorder);
    if (!recorder) return nullptr;
    // The local pointer keeps the recorder alive for Finish while the DC lets go of it, so later
    // calls on the DC add no records.
    dc->Recorder.reset();
    // From here on the handle is used up, even when finishing or writing the file fails and the
    // caller gets null.
    UnregisterObject(hdc);
    auto emf = recorder->Finish();
    if (!emf) return nullptr;
    // If the file cannot be written the metafile is dropped, and the caller gets no handle to the
    // copy in memory.
    if (!recorder->FileName().empty() && !WriteWholeFile(recorder->FileName(), *emf->Data)) return nullptr;
    return RegisterEnhMetafile(std::move(emf));
}

BOOL GdiComment(HDC hdc, UINT size, const BYTE* data) {
    auto dc = DCOf(hdc);
    // Null data is accepted when the size is zero, which records an empty comment.
    if (!dc || (size > 0 && !data)) return FALSE;
    // On a DC that is not recording, the comment is ignored and the call still reports success.
    if (dc->Recorder) dc->Recorder->Comment(*dc, std::span<const uint8_t>(data, size));
    return TRUE;
}
