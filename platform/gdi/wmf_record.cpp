// Converting enhanced metafiles to the Windows format: the enhanced
// metafile is played into a DC whose recorder writes Windows-format
// records. That format has no world transforms, paths or 32-bit
// coordinates, so the recorder writes every drawing in the DC's device units
// (pixels of the reference device), and before each drawing record it makes
// the pen, brush, font, colours, modes and clip that the drawing uses
// current in the output. The enhanced metafile itself travels along in
// comment records, so that SetWinMetaFileBits gives it back unchanged.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_api.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/path.h"
#include "platform/gdi/pixels.h"
#include "platform/gdi/text_defs.h"
#include "platform/locale/codepages.h"

namespace vlx::platform::gdi {
namespace {

// The flattening tolerance for curves, in device pixels. DoPoly flattens in device units and uses
// it as it stands, while Outline works in logical units and divides it by the scale first.
constexpr double kTolerance = 0.25;
// The most points in one polyline record, and also the most figures in one polypolygon record. A
// point takes four bytes, so a full polyline carries 64,000 bytes of coordinates.
constexpr size_t kPointsPerRecord = 16000;
constexpr size_t kEmbeddedPiece = 0x2000;
constexpr uint32_t kEmbeddedEmfIdentifier = 0x43464D57;  // "WMFC"

// Rounds to the nearest integer with halves going up, so 2.5 gives 3 and -2.5 gives -2. The clamp
// comes before the cast because casting a double outside the target's range is undefined; NaN
// would slip through the clamp, so it is turned into 0 first.
int16_t Clamp16(double v) {
    if (!(v == v)) return 0;
    return int16_t(std::clamp(std::floor(v + 0.5), -32768.0, 32767.0));
}

struct TPoint16 {
    int16_t X, Y;
};

// A destination in device units: corner and signed size.
struct TBox {
    int X, Y, W, H;
};

// The outline of a shape call in logical units: rectangles, ellipses, round
// rectangles, and arcs with their chord or their centre.
std::vector<TPointD> Outline(TDeviceContext& dc, DWORD type, std::span<const int32_t> f) {
    // A call with fewer fields than its type needs reads zeros for the missing ones instead of
    // running past the span.
    auto field = [&](size_t i) { return i < f.size() ? double(f[i]) : 0.0; };
    const double l = field(0), t = field(1), r = field(2), b = field(3);
    const TMatrix& m = dc.ToDevice();
    // The points are transformed after flattening, so the tolerance shrinks as the larger scale
    // grows: at 2 pixels per unit, 0.25 pixel becomes 0.125 unit. The floor of 1e-6 keeps a
    // collapsed matrix from dividing by zero.
    const double tolerance = kTolerance / std::max(std::max(m.ScaleX(), m.ScaleY()), 1e-6);
    std::vector<TPointD> out;
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    switch (type) {
        case EMR_RECTANGLE: out = {{l, t}, {r, t}, {r, b}, {l, b}}; break;
        case EMR_ELLIPSE: FlattenEllipse(out, cx, cy, rx, ry, tolerance); break;
        case EMR_ROUNDRECT: FlattenRoundRect(out, l, t, r, b, field(4), field(5), tolerance); break;
        default: {
            // The angle on the ellipse as the arc's parameter, with y turned upwards. Both
            // arguments are multiplied by rx * ry instead of being divided by their radius, so a
            // flat box causes no division by zero. In the box 0, 0, 100, 50 the point (100, 25)
            // gives 0 and (50, 0) gives a quarter turn.
            auto angle = [&](double x, double y) { return std::atan2(-(y - cy) * rx, (x - cx) * ry); };
            const double a0 = angle(field(4), field(5)), a1 = angle(field(6), field(7));
            constexpr double kTwoPi = 2 * 3.14159265358979323846;
            double sweep = a1 - a0;
            // The sweep is brought to the sign of the drawing direction. From angle 0 to a quarter
            // turn it is a quarter turn counter-clockwise, or minus three quarters clockwise.
            // Equal ends give a difference of 0, which both loops turn into a full ellipse.
            if (dc.State.ArcDirection == AD_COUNTERCLOCKWISE) {
                while (sweep <= 0) sweep += kTwoPi;
            } else {
                while (sweep >= 0) sweep -= kTwoPi;
            }
            if (rx > 0 && ry > 0) FlattenArc(out, cx, cy, rx, ry, a0, sweep, tolerance);
            // The centre closes the pie's two straight sides when the points are written as a
            // polygon. A chord needs no extra point, as the polygon's closing edge is the chord
            // itself.
            if (type == EMR_PIE) out.push_back(TPointD{cx, cy});
            break;
        }
    }
    return out;
}

// What the output's DC holds at the moment.
struct TWmfState {
    int Pen = -1, Brush = -1, Font = -1;  // object slots, -1 none
    // The values each object was created from, as raw bytes. An equal key means that the selected
    // object already serves, so no new one is written.
    std::vector<uint8_t> PenKey, BrushKey, FontKey;
    std::shared_ptr<TBrush> PatternBrush;  // kept alive while its key names it
    // The character set of the last font written. DoText encodes its characters by it, so it has
    // to change together with Font.
    BYTE CharSet = 0;
    // An empty optional means that the output's value is not known. It compares unequal to every
    // value, so the first drawing that needs the attribute writes it.
    std::optional<COLORREF> TextColor, BkColor;
    std::optional<int> BkMode, Rop2, FillMode, StretchMode;
    std::optional<UINT> TextAlign;
    // The output's current position in device units, as the last line record left it; empty when
    // it can't be relied on, which makes the next line write a move first.
    std::optional<POINT> Position;
};

// What the header of a converted metafile says, known once every record
// is written.
struct TWmfSummary {
    size_t Size = 0;  // bytes, the header included
    uint16_t Objects = 0;
    size_t MaxRecord = 0;  // words
};
inline constexpr size_t kWmfHeaderBytes = 18;

// Fills the 18 bytes at `out`, which the caller must provide. The format counts in 16-bit words,
// so the byte size is halved: a metafile of 34 bytes is entered as 17. The largest record is
// already in words. The last field is a fixed zero.
void WriteWmfHeader(const TWmfSummary& summary, uint8_t* out) {
    std::vector<uint8_t> header;
    TLeWriter w(header);
    w.U16(1);      // in memory
    w.U16(9);      // header words
    w.U16(0x300);  // version
    w.U32(uint32_t(summary.Size / 2));
    w.U16(summary.Objects);
    w.U32(uint32_t(summary.MaxRecord));
    w.U16(0);
    std::memcpy(out, header.data(), kWmfHeaderBytes);
}

// Where the records go: each one is handed on as it ends, so that the
// recorder holds no more than the record it writes. The header, which
// comes first, is the caller's: it needs the summary of the whole.
using TWmfSink = std::function<void(const uint8_t* data, size_t n)>;

// Each drawing call goes through Guarded to its Do method, which first brings the output's state
// up to date with the Use methods and then writes the drawing record. State_ mirrors what the
// written records have set up so far, so state records appear just where a drawing needs a change.
// Records must not nest: End hands on everything in the buffer, so all Use calls have to come
// before the drawing's own Begin.
class TWmfRecorder final : public TMetaRecorder {
public:
    // Without a sink the records are only counted.
    explicit TWmfRecorder(TWmfSink sink) : Sink_(std::move(sink)) {}

    // Records written before any drawing (comments, the window).
    TLeWriter& Out() { return Out_; }
    // Starts a record with a size of 0 as a placeholder and the function number, and returns the
    // place that End patches. Each Begin needs its End, or in DibRecord the same steps done by
    // hand.
    size_t Begin(WORD function) {
        const size_t start = Out_.Size();
        Out_.U32(0);
        Out_.U16(function);
        return start;
    }
    // Pads the record to a whole number of words and enters its size, which includes the six bytes
    // of size and function. A line record has 6 + 4 bytes and so a size of 5.
    void End(size_t start) {
        Out_.Align(2);
        const size_t words = (Out_.Size() - start) / 2;
        Out_.Patch32(start, uint32_t(words));
        MaxRecord_ = std::max(MaxRecord_, words);
        Flush();
    }
    bool Failed() const { return Failed_; }
    // Bytes so far, the header included.
    size_t Size() const { return kWmfHeaderBytes + Written_ + Data_.size(); }
    // Writes the closing record and returns the figures for the header. It is to be called once,
    // after the last drawing.
    TWmfSummary Finish();

    void Call(TDeviceContext& dc, DWORD type, std::span<const int32_t> fields) override {
        Guarded([&] { DoCall(dc, type, fields); });
    }
    // Transforms, selections, clip changes and deletions write nothing when they happen. The
    // drawing calls read pen, brush, font, clip and matrix from the DC when they need them, so a
    // change that no drawing uses leaves no trace in the output.
    void Transform(TDeviceContext&, DWORD, const XFORM&, DWORD) override {}
    void Poly(TDeviceContext& dc, DWORD type, std::span<const POINT> points, std::span<const DWORD> counts) override {
        Guarded([&] { DoPoly(dc, type, points, counts); });
    }
    void Select(TDeviceContext&, const std::shared_ptr<TGdiObject>&) override {}
    void ClipRegion(TDeviceContext&, const TRegion*, int) override {}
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
    // Comments of the enhanced metafile get no record of their own; they travel inside the
    // embedded copy.
    void Comment(TDeviceContext&, std::span<const uint8_t>) override {}
    void ObjectDeleted(HGDIOBJ) override {}

private:
    // Runs one drawing and keeps running out of memory or space from escaping into the code that
    // plays the metafile. After the first failure the remaining calls do nothing, as the output
    // may end in half a record; the caller learns of it through Failed. The size limit is checked
    // after each call, so the output may pass it by one call's records.
    template <class F>
    void Guarded(F&& f) {
        if (Failed_) return;
        try {
            f();
            if (Size() > kMaxMetafileBytes) Failed_ = true;
        } catch (const std::bad_alloc&) {
            Failed_ = true;
        } catch (const std::length_error&) {
            Failed_ = true;
        }
    }

    // Writes 16-bit parameters in the order given. The format stores a call's arguments last one
    // first, so callers pass y before x and bottom, right, top, left for a box. The cast keeps the
    // low 16 bits, so coordinates have to go through Clamp16 beforehand.
    void Params(std::initializer_list<int> values) {
        for (int v : values) Out_.I16(int16_t(v));
    }
    // Takes a logical point to device units and rounds once, at the end. A point used twice under
    // the same matrix thus lands on the same pixel, on which the comparison with State_.Position
    // relies.
    TPoint16 Device(TDeviceContext& dc, double x, double y) {
        const TPointD p = dc.DevicePointD(x, y);
        return TPoint16{Clamp16(p.X), Clamp16(p.Y)};
    }

    int NewSlot();
    void Delete(int slot);
    // Makes the DC's state current in the output.
    void UsePen(TDeviceContext& dc);
    void UseNullPen();
    void UseBrush(TDeviceContext& dc, const std::shared_ptr<TBrush>& brush);
    void UseFont(TDeviceContext& dc);
    void UseAttributes(TDeviceContext& dc, bool text);
    void UseClip(TDeviceContext& dc);
    // The clip has to come first: changing it may write a restore, which brings back the older
    // pen, brush and attributes. Anything selected before that would be lost again.
    void ForShapes(TDeviceContext& dc) {
        UseClip(dc);
        UsePen(dc);
        UseBrush(dc, dc.State.Brush);
        UseAttributes(dc, false);
    }
    void ReplaceObject(int& current, std::vector<uint8_t>& currentKey, std::vector<uint8_t> key, int slot);
    void WriteRegion(const TRegion& region);

    void DoCall(TDeviceContext& dc, DWORD type, std::span<const int32_t> f);
    void DoPoly(TDeviceContext& dc, DWORD type, std::span<const POINT> points, std::span<const DWORD> counts);
    void DoPaintRegion(TDeviceContext& dc, DWORD type, const TRegion& region, const std::shared_ptr<TBrush>& brush,
                       int w, int h);
    void DoBlit(TDeviceContext& dc, const TMetaBlit& b);
    void DoText(TDeviceContext& dc, const TMetaText& t);
    void Polyline(std::span<const TPointD> points);
    void Polygons(const std::vector<std::vector<TPointD>>& figures);
    // A bitmap record; its bits come from a caller's block or are packed
    // from a surface as they are written.
    void DibRecord(WORD function, DWORD rop, UINT usage, const TBox& dest, int sx, int sy, int sw, int sh,
                   std::span<const uint8_t> info, std::span<const uint8_t> bits, const TDibRows* rows = nullptr);
    // Hands the bytes of ended records on.
    void Flush() {
        if (Data_.empty()) return;
        if (Sink_) Sink_(Data_.data(), Data_.size());
        Written_ += Data_.size();
        Data_.clear();
    }

    TWmfSink Sink_;
    size_t Written_ = 0;         // bytes handed on
    std::vector<uint8_t> Data_;  // the record being written
    TLeWriter Out_{Data_};
    std::vector<uint8_t> Slots_;
    // In words. It starts at the size of the closing record, a size and a function number without
    // parameters.
    size_t MaxRecord_ = 3;
    TWmfState State_;
    // The clip is set inside a saved state, which restoring takes away.
    bool ClipSaved_ = false;
    // State_ as it was when the state record was written, and so what the output returns to on a
    // restore. It is meaningful while ClipSaved_ is set.
    TWmfState Saved_;
    // The DC's clip that the output has now; empty means unclipped.
    std::optional<TRegion> Clip_;
    bool Failed_ = false;
};

// Takes the lowest free slot, as a player of the format does when it creates an object; the
// records carry no number for a new object, so both sides must count alike. With slots 0, 1 and 2
// in use and 1 deleted, the next object is 1. Call it right before the create record, with no
// other creation or deletion between.
int TWmfRecorder::NewSlot() {
    for (size_t i = 0; i < Slots_.size(); ++i) {
        if (!Slots_[i]) {
            Slots_[i] = 1;
            return int(i);
        }
    }
    // The number of slots goes into a 16-bit header field. The exception ends in Guarded, which
    // marks the conversion as failed.
    if (Slots_.size() >= 0xFFFF) throw std::bad_alloc();
    Slots_.push_back(1);
    return int(Slots_.size() - 1);
}

// Writes the deletion and frees the slot for the next NewSlot. The object must not be selected in
// the output any more. A slot of -1 means there was none and writes nothing.
void TWmfRecorder::Delete(int slot) {
    if (slot < 0) return;
    const size_t start = Begin(META_DELETEOBJECT);
    Params({slot});
    End(start);
    Slots_[size_t(slot)] = 0;
}

// Selects the new object and deletes the one it replaces, unless the
// saved state still holds that one.
void TWmfRecorder::ReplaceObject(int& current, std::vector<uint8_t>& currentKey, std::vector<uint8_t> key, int slot) {
    const size_t start = Begin(META_SELECTOBJECT);
    Params({slot});
    End(start);
    // The new object is already created and selected, so the old one can go. With the pen in slot
    // 0 and the brush in 1, a new pen gets slot 2, then 0 is freed and the next object takes it.
    // An object the saved state holds must live on, since the restore selects it again.
    const int old = current;
    current = slot;
    currentKey = std::move(key);
    if (old >= 0 && !(ClipSaved_ && (old == Saved_.Pen || old == Saved_.Brush || old == Saved_.Font))) Delete(old);
}

// Appends the value's bytes as they lie in memory. It is meant for plain values without padding,
// as padding bytes could make equal values differ.
template <class T>
void AppendKey(std::vector<uint8_t>& key, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    key.insert(key.end(), p, p + sizeof(T));
}

// Builds the pen from the DC's current pen and matrix. The key holds the values as written, in
// device units, so a change of scale makes a new pen while two different pens with the same result
// share one. Without a pen in the DC a solid black one of width 0 is used.
void TWmfRecorder::UsePen(TDeviceContext& dc) {
    const TPen* pen = dc.State.Pen.get();
    uint16_t style = PS_SOLID;
    int width = 0;
    COLORREF color = 0;
    if (pen) {
        const bool cosmetic = pen->Extended ? !pen->Geometric() : pen->Width == 0;
        const TMatrix& m = dc.ToDevice();
        UINT dash = pen->Dash();
        // Custom dash patterns have no style in this format, so they are drawn dotted.
        if (dash == PS_USERSTYLE || dash == PS_ALTERNATE) dash = PS_DOT;
        style = uint16_t(dash | (pen->Style & (PS_ENDCAP_MASK | PS_JOIN_MASK)));
        // Cosmetic pens get width 0, which stays one pixel wide. Other widths are scaled by the
        // mean of both axes: width 10 at scales 2 and 1 gives 15. They stay at 1 or more, so that
        // a thin geometric pen does not turn cosmetic, and at most 32767 to fit the field.
        width = cosmetic ? 0
                         : std::max(1, int(std::lround(std::min(pen->Width * (m.ScaleX() + m.ScaleY()) / 2, 32767.0))));
        color = dc.PenColor();
    }
    std::vector<uint8_t> key;
    AppendKey(key, style);
    AppendKey(key, width);
    AppendKey(key, color);
    // The check for a slot is needed besides the key: before the first pen there is nothing
    // selected that could be reused.
    if (State_.Pen >= 0 && key == State_.PenKey) return;
    const int slot = NewSlot();
    const size_t start = Begin(META_CREATEPENINDIRECT);
    Out_.U16(style);
    Out_.I16(int16_t(width));
    Out_.I16(0);
    Out_.U32(color);
    End(start);
    ReplaceObject(State_.Pen, State_.PenKey, std::move(key), slot);
}

void TWmfRecorder::UseNullPen() {
    // One byte can't equal the key of a real pen, which holds style, width and colour, so the two
    // kinds never pass for each other.
    std::vector<uint8_t> key{0xFF};
    if (State_.Pen >= 0 && key == State_.PenKey) return;
    const int slot = NewSlot();
    const size_t start = Begin(META_CREATEPENINDIRECT);
    Out_.U16(PS_NULL);
    Out_.I16(0);
    Out_.I16(0);
    Out_.U32(0);
    End(start);
    ReplaceObject(State_.Pen, State_.PenKey, std::move(key), slot);
}

// Makes `brush`, which need not be the DC's own, current in the output; null stands for a hollow
// brush. Apart from patterns, hatches and hollow brushes, everything is written as a solid colour.
void TWmfRecorder::UseBrush(TDeviceContext& dc, const std::shared_ptr<TBrush>& brush) {
    std::vector<uint8_t> key;
    UINT style = BS_NULL;
    COLORREF color = 0;
    int hatch = 0;
    if (brush) {
        style = brush->Pattern                                          ? BS_DIBPATTERNPT
                : brush->Style == BS_HATCHED || brush->Style == BS_NULL ? brush->Style
                                                                        : BS_SOLID;
        // A system colour index goes before the DC's brush colour, and that before the brush's
        // own. The result is part of the key, so a change of the DC's brush colour leads to a new
        // object even though the brush is the same.
        color = brush->SysColorIndex >= 0 ? SystemColor(brush->SysColorIndex)
                : brush->FollowsDcColor   ? dc.ResolveColor(dc.State.DcBrushColor)
                                          : dc.ResolveColor(brush->Color);
        hatch = brush->Hatch;
    }
    AppendKey(key, style);
    AppendKey(key, color);
    AppendKey(key, hatch);
    // A pattern is told apart by the brush's address. That is why State_ keeps the brush alive: if
    // it were freed, another brush could get the same address and pass for this one. Saved_ is a
    // copy of the whole state and so holds its own pattern brush too.
    if (style == BS_DIBPATTERNPT) AppendKey(key, brush.get());
    if (State_.Brush >= 0 && key == State_.BrushKey) return;
    const int slot = NewSlot();
    if (style == BS_DIBPATTERNPT) {
        const TSurface& s = brush->Pattern->Surface;
        std::vector<uint8_t> info, bits;
        // The whole pattern is packed as a bitmap. A failure is thrown before Begin, so no half
        // record is started.
        if (!PackDib(s, s.Bounds(), nullptr, info, bits)) throw std::bad_alloc();
        const size_t start = Begin(META_DIBCREATEPATTERNBRUSH);
        Out_.U16(BS_DIBPATTERNPT);
        Out_.U16(DIB_RGB_COLORS);
        Out_.Bytes(info.data(), info.size());
        Out_.Bytes(bits.data(), bits.size());
        End(start);
        State_.PatternBrush = brush;
    } else {
        const size_t start = Begin(META_CREATEBRUSHINDIRECT);
        Out_.U16(uint16_t(style));
        Out_.U32(color);
        Out_.U16(uint16_t(hatch));
        End(start);
    }
    ReplaceObject(State_.Brush, State_.BrushKey, std::move(key), slot);
}

// The code page of a character set, for 8-bit text and face names.
UINT CodePageOf(BYTE charSet) {
    if (charSet == DEFAULT_CHARSET || charSet == SYMBOL_CHARSET) return 1252;
    if (charSet == MAC_CHARSET) return 10000;
    if (charSet == OEM_CHARSET) return 437;
    CHARSETINFO info{};
    // With this flag the function takes the character set itself in the pointer argument, not an
    // address, hence the cast. Sets it doesn't know fall back to 1252.
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(charSet)), &info, TCI_SRCCHARSET)) return info.ciACP;
    return 1252;
}

// Turns UTF-16 text into the bytes of the character set, which may be more than one per character.
// The first conversion call asks for the length and the second fills the string. If the text can't
// be converted, each code unit becomes a question mark.
std::string Encode(std::u16string_view text, BYTE charSet) {
    if (text.empty()) return {};
    std::string out;
    if (charSet == SYMBOL_CHARSET) {  // symbol fonts: the characters' low bytes
        for (char16_t c : text) out.push_back(char(c & 0xFF));
        return out;
    }
    const UINT codePage = CodePageOf(charSet);
    const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string(text.size(), '?');
    out.resize(size_t(n));
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Describes the DC's font in device units. When there is no font or it gives no full description,
// the output keeps the font and the character set it has.
void TWmfRecorder::UseFont(TDeviceContext& dc) {
    LOGFONTW font{};
    if (!dc.State.Font ||
        static_cast<const TFontObject&>(*dc.State.Font).Describe(int(sizeof(font)), &font) < int(sizeof(font)))
        return;
    std::u16string face;
    for (WCHAR c : font.lfFaceName) {
        if (c == 0) break;
        face.push_back(c);
    }
    const TMatrix& m = dc.ToDevice();
    // The sign of the height survives the scaling, which matters because a negative height means
    // character height and a positive one cell height: -12 at scale 1.5 becomes -18.
    const int16_t height = Clamp16(font.lfHeight * m.ScaleY()), width = Clamp16(font.lfWidth * m.ScaleX());
    const BYTE charSet = font.lfCharSet;
    std::string name = Encode(face, charSet);
    // The face name field has 32 bytes. Cutting the name to 31 leaves room for at least one zero
    // at its end, and the padding below never gets a negative count.
    name.resize(std::min<size_t>(name.size(), 31));
    const BYTE flags[8] = {font.lfItalic,       font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                           font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    std::vector<uint8_t> key;
    AppendKey(key, height);
    AppendKey(key, width);
    AppendKey(key, font.lfEscapement);
    AppendKey(key, font.lfOrientation);
    AppendKey(key, font.lfWeight);
    key.insert(key.end(), flags, flags + 8);
    key.insert(key.end(), name.begin(), name.end());
    if (State_.Font >= 0 && key == State_.FontKey) return;
    const int slot = NewSlot();
    const size_t start = Begin(META_CREATEFONTINDIRECT);
    Out_.I16(height);
    Out_.I16(width);
    Out_.I16(Clamp16(font.lfEscapement));
    Out_.I16(Clamp16(font.lfOrientation));
    Out_.I16(Clamp16(font.lfWeight));
    Out_.Bytes(flags, 8);
    Out_.Bytes(name.data(), name.size());
    Out_.Zeros(32 - name.size());
    End(start);
    // Set only when a font record is written: the character set is among the key's bytes, so an
    // equal key means that it has not changed.
    State_.CharSet = charSet;
    ReplaceObject(State_.Font, State_.FontKey, std::move(key), slot);
}

// Writes the attributes that differ from what the output holds. Background colour and mode are
// used by both kinds of drawing; text adds its colour and alignment, while shapes and bitmaps add
// the mix, fill and stretch modes. Attributes of the other kind are left alone until a drawing
// needs them.
void TWmfRecorder::UseAttributes(TDeviceContext& dc, bool text) {
    const TDeviceContext::TState& s = dc.State;
    auto dword = [&](WORD function, DWORD value) {
        const size_t start = Begin(function);
        Out_.U32(value);
        End(start);
    };
    auto word = [&](WORD function, int value) {
        const size_t start = Begin(function);
        Params({value});
        End(start);
    };
    const COLORREF bk = dc.ResolveColor(s.BkColor);
    // The assignment updates the mirror and yields the value to write in one step, so the two
    // can't drift apart. The lines below do the same.
    if (State_.BkColor != bk) dword(META_SETBKCOLOR, *(State_.BkColor = bk));
    if (State_.BkMode != s.BkMode) word(META_SETBKMODE, *(State_.BkMode = s.BkMode));
    if (text) {
        const COLORREF color = dc.ResolveColor(s.TextColor);
        if (State_.TextColor != color) dword(META_SETTEXTCOLOR, *(State_.TextColor = color));
        if (State_.TextAlign != s.TextAlign) word(META_SETTEXTALIGN, int(*(State_.TextAlign = s.TextAlign)));
        return;
    }
    if (State_.Rop2 != s.Rop2) word(META_SETROP2, *(State_.Rop2 = s.Rop2));
    if (State_.FillMode != s.PolyFillMode) word(META_SETPOLYFILLMODE, *(State_.FillMode = s.PolyFillMode));
    if (State_.StretchMode != s.StretchMode) word(META_SETSTRETCHBLTMODE, *(State_.StretchMode = s.StretchMode));
}

// Writes `region`, already in device units, as a new object. The caller takes the slot with
// NewSlot just before, and deletes the object after use.
void TWmfRecorder::WriteRegion(const TRegion& region) {
    // A region object: header, then one scan per band of rectangles that
    // share their rows, each with its pairs of left and right edges.
    struct TScan {
        int Top, Bottom;
        std::vector<int16_t> Edges;
    };
    std::vector<TScan> scans;
    for (const RECT& q : region.Rects()) {
        const int top = Clamp16(q.top), bottom = Clamp16(q.bottom);
        // A rectangle joins the last scan if it has the same rows, and opens a new one otherwise.
        // Only neighbours are compared, so the rectangles of a band have to follow one another.
        if (scans.empty() || scans.back().Top != top || scans.back().Bottom != bottom)
            scans.push_back(TScan{top, bottom, {}});
        scans.back().Edges.push_back(Clamp16(q.left));
        scans.back().Edges.push_back(Clamp16(q.right));
    }
    if (scans.size() > 0x7FFF) throw std::bad_alloc();
    // 22 bytes are the fields before the first scan. Each scan adds its count at both ends, top
    // and bottom, 8 bytes in all, and 2 bytes for each edge. A single rectangle makes 22 + 8 + 4 =
    // 34.
    size_t bytes = 22;
    size_t maxScan = 0;
    for (const TScan& s : scans) {
        bytes += 8 + s.Edges.size() * 2;
        maxScan = std::max(maxScan, s.Edges.size() / 2);
    }
    const RECT b = region.IsEmpty() ? RECT{} : region.Bounds();
    const size_t start = Begin(META_CREATEREGION);
    Out_.U16(0);
    Out_.U16(6);
    Out_.U32(0);
    Out_.U16(uint16_t(std::min<size_t>(bytes, 0xFFFF)));
    Out_.U16(uint16_t(scans.size()));
    Out_.U16(uint16_t(std::min<size_t>(maxScan, 0xFFFF)));
    Params({Clamp16(b.left), Clamp16(b.top), Clamp16(b.right), Clamp16(b.bottom)});
    for (const TScan& s : scans) {
        Out_.U16(uint16_t(s.Edges.size()));
        Params({s.Top, s.Bottom});
        for (int16_t e : s.Edges) Out_.I16(e);
        Out_.U16(uint16_t(s.Edges.size()));
    }
    End(start);
}

// Brings the output's clip in line with the DC's. A clip is set inside a saved state and removed
// by restoring that state, so at most one state is saved at a time. Call it before the other Use
// methods, since a restore undoes what they have selected.
void TWmfRecorder::UseClip(TDeviceContext& dc) {
    const std::optional<TRegion>& clip = dc.State.ClipRgn;
    if (clip == Clip_) return;
    if (ClipSaved_) {
        // Restoring brings back what was selected when the state was saved;
        // what was made since and is selected now is no longer needed.
        const size_t start = Begin(META_RESTOREDC);
        Params({-1});
        End(start);
        for (auto [now, then] : {std::pair{State_.Pen, Saved_.Pen}, std::pair{State_.Brush, Saved_.Brush},
                                 std::pair{State_.Font, Saved_.Font}})
            if (now != then) Delete(now);
        // The output is back at the saved objects and attributes, so the mirror follows. The
        // position is dropped, and the next line writes its own move.
        State_ = Saved_;
        State_.Position.reset();
        ClipSaved_ = false;
    }
    Clip_ = clip;
    if (!clip) return;
    const size_t save = Begin(META_SAVEDC);
    End(save);
    // The copy is taken before anything is selected under the clip, so it matches what the output
    // itself has just saved. From here on ReplaceObject spares the objects named in it.
    Saved_ = State_;
    ClipSaved_ = true;
    if (clip->IsRect()) {
        const RECT& r = clip->Bounds();
        const size_t start = Begin(META_INTERSECTCLIPRECT);
        Params({Clamp16(r.bottom), Clamp16(r.right), Clamp16(r.top), Clamp16(r.left)});
        End(start);
        return;
    }
    const int slot = NewSlot();
    WriteRegion(*clip);
    const size_t start = Begin(META_SELECTCLIPREGION);
    Params({slot});
    End(start);
    // Selecting a clip region copies it, so the object can be deleted at once and its slot is free
    // again.
    Delete(slot);
}

// Writes points in device units as one or more polylines. Neighbouring records share a point so
// that the line has no gap: of 20,000 points the first record takes 0 to 15,999 and the second
// starts again at 15,999 with 4,001. Fewer than two points write nothing.
void TWmfRecorder::Polyline(std::span<const TPointD> points) {
    for (size_t first = 0; first + 1 < points.size(); first += kPointsPerRecord - 1) {
        const size_t n = std::min(kPointsPerRecord, points.size() - first);
        const size_t start = Begin(META_POLYLINE);
        Out_.U16(uint16_t(n));
        for (size_t i = first; i < first + n; ++i) Params({Clamp16(points[i].X), Clamp16(points[i].Y)});
        End(start);
    }
}

// Writes the figures, in device units, as one record where possible, so that the fill mode acts on
// all of them together and holes stay open. A single figure uses the plain polygon record, which
// has no field for the number of figures.
void TWmfRecorder::Polygons(const std::vector<std::vector<TPointD>>& figures) {
    size_t total = 0;
    bool fits = figures.size() <= kPointsPerRecord;
    for (const auto& f : figures) {
        total += f.size();
        fits = fits && f.size() <= 0xFFFF;
    }
    if (fits && total <= 0x7FFFFF) {
        const size_t start = Begin(figures.size() == 1 ? META_POLYGON : META_POLYPOLYGON);
        if (figures.size() != 1) Out_.U16(uint16_t(figures.size()));
        for (const auto& f : figures) Out_.U16(uint16_t(f.size()));
        for (const auto& f : figures)
            for (const TPointD& p : f) Params({Clamp16(p.X), Clamp16(p.Y)});
        End(start);
        return;
    }
    // Too much for one record: each figure becomes a polygon of its own, cut to what the 16-bit
    // count can hold. Figures no longer cut holes into one another here.
    for (const auto& f : figures) {
        const size_t n = std::min<size_t>(f.size(), 0xFFFF);
        const size_t start = Begin(META_POLYGON);
        Out_.U16(uint16_t(n));
        for (size_t i = 0; i < n; ++i) Params({Clamp16(f[i].X), Clamp16(f[i].Y)});
        End(start);
    }
}

void TWmfRecorder::DoCall(TDeviceContext& dc, DWORD type, std::span<const int32_t> f) {
    if (OpenPath(dc)) return;  // drawing inside a path bracket only makes the path
    auto field = [&](size_t i) { return i < f.size() ? f[i] : 0; };
    const TMatrix& m = dc.ToDevice();
    switch (type) {
        case EMR_LINETO: {
            ForShapes(dc);
            const TPoint16 from = Device(dc, dc.State.CurPos.x, dc.State.CurPos.y);
            const TPoint16 to = Device(dc, field(0), field(1));
            // Moves of the DC's position are not recorded when they happen; a move is written here
            // if the output stands elsewhere. A line to (10, 10) followed by one that starts there
            // needs a single move, before the first.
            if (!State_.Position || State_.Position->x != from.X || State_.Position->y != from.Y) {
                const size_t start = Begin(META_MOVETO);
                Params({from.Y, from.X});
                End(start);
            }
            const size_t start = Begin(META_LINETO);
            Params({to.Y, to.X});
            End(start);
            State_.Position = POINT{to.X, to.Y};
            return;
        }
        case EMR_RECTANGLE:
        case EMR_ELLIPSE:
        case EMR_ROUNDRECT:
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE: {
            ForShapes(dc);
            // Without rotation or shear a box stays a box, and the format's own shape records
            // serve. A mirrored axis swaps the corners, so they are sorted first. An arc that
            // starts with a line from the current position has no such record and goes on to the
            // outline below.
            if (m.AxisAligned() && type != EMR_ARCTO) {
                const TPoint16 a = Device(dc, field(0), field(1)), b = Device(dc, field(2), field(3));
                const int l = std::min(a.X, b.X), r = std::max(a.X, b.X), t = std::min(a.Y, b.Y),
                          bo = std::max(a.Y, b.Y);
                if (type == EMR_RECTANGLE || type == EMR_ELLIPSE) {
                    const size_t start = Begin(type == EMR_RECTANGLE ? META_RECTANGLE : META_ELLIPSE);
                    Params({bo, r, t, l});
                    End(start);
                    return;
                }
                if (type == EMR_ROUNDRECT) {
                    const int w = Clamp16(std::fabs(field(4) * m.ScaleX())),
                              h = Clamp16(std::fabs(field(5) * m.ScaleY()));
                    const size_t start = Begin(META_ROUNDRECT);
                    Params({h, w, bo, r, t, l});
                    End(start);
                    return;
                }
                // Arcs of the output turn counter-clockwise on the screen: a
                // clockwise one, or one under a flipped axis, swaps its ends.
                TPoint16 s = Device(dc, field(4), field(5)), e = Device(dc, field(6), field(7));
                const bool flipped = m.M11 * m.M22 < 0;
                // The two reasons for a swap cancel out: a clockwise arc with one axis flipped
                // keeps its ends, while either condition alone exchanges them.
                if ((dc.State.ArcDirection == AD_CLOCKWISE) != flipped) std::swap(s, e);
                const size_t start = Begin(type == EMR_ARC ? META_ARC : type == EMR_PIE ? META_PIE : META_CHORD);
                Params({e.Y, e.X, s.Y, s.X, bo, r, t, l});
                End(start);
                return;
            }
            // A turned figure, or an arc that moves the current position, as
            // lines in device units.
            std::vector<TPointD> device;
            if (type == EMR_ARCTO) device.push_back(dc.DevicePointD(dc.State.CurPos.x, dc.State.CurPos.y));
            for (const TPointD& p : Outline(dc, type, f)) device.push_back(dc.DevicePointD(p.X, p.Y));
            if (type == EMR_ARC || type == EMR_ARCTO) {
                Polyline(device);
            } else {
                Polygons({device});
            }
            // The position is forgotten, so the next line writes a move whatever the DC's position
            // has become.
            State_.Position.reset();
            return;
        }
        case EMR_SETPIXELV: {
            UseClip(dc);
            const TPoint16 p = Device(dc, field(0), field(1));
            const size_t start = Begin(META_SETPIXEL);
            Out_.U32(dc.ResolveColor(COLORREF(field(2))));
            Params({p.Y, p.X});
            End(start);
            return;
        }
        case EMR_EXTFLOODFILL: {
            UseClip(dc);
            UseBrush(dc, dc.State.Brush);
            const TPoint16 p = Device(dc, field(0), field(1));
            const size_t start = Begin(META_EXTFLOODFILL);
            Params({field(3)});
            Out_.U32(dc.ResolveColor(COLORREF(field(2))));
            Params({p.Y, p.X});
            End(start);
            return;
        }
        case EMR_STROKEPATH:
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH: {
            // Only a finished path is drawn. Its points are passed on as they are, without the
            // matrix, unlike those of the other calls.
            if (!dc.Path || !dc.Path->Complete) return;
            UseClip(dc);
            UseAttributes(dc, false);
            std::vector<std::vector<TPointD>> figures;
            for (const TPath::TFigure& figure : dc.Path->Figures)
                if (figure.Points.size() >= 2) figures.push_back(figure.Points);
            if (figures.empty()) return;
            if (type == EMR_STROKEPATH) {
                UsePen(dc);
                for (size_t i = 0; i < figures.size(); ++i) {
                    if (dc.Path->Figures[i].Closed) figures[i].push_back(figures[i].front());
                    Polyline(figures[i]);
                }
                return;
            }
            if (type == EMR_FILLPATH) {
                // The polygon record outlines as well as fills, so filling alone needs a pen that
                // draws nothing.
                UseNullPen();
            } else {
                UsePen(dc);
            }
            UseBrush(dc, dc.State.Brush);
            Polygons(figures);
            return;
        }
        default: return;
    }
}

// Takes all points to device units once and then writes lines or polygons from them. Calls that
// continue from the current position get it as their first point, so that the rest is the same for
// both forms.
void TWmfRecorder::DoPoly(TDeviceContext& dc, DWORD type, std::span<const POINT> points,
                          std::span<const DWORD> counts) {
    if (OpenPath(dc) || points.empty()) return;
    ForShapes(dc);
    std::vector<TPointD> device;
    device.reserve(points.size() + 1);
    const bool fromCurrent = type == EMR_POLYLINETO || type == EMR_POLYBEZIERTO;
    if (fromCurrent) device.push_back(dc.DevicePointD(dc.State.CurPos.x, dc.State.CurPos.y));
    for (const POINT& p : points) device.push_back(dc.DevicePointD(p.x, p.y));
    switch (type) {
        case EMR_POLYLINE:
        case EMR_POLYLINETO: Polyline(device); return;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO: {
            std::vector<TPointD> flat{device.front()};
            // The first point starts the curve, and each further three, two controls and an end,
            // add a segment beginning where the last one ended. Seven points make segments from 1
            // and from 4; one or two points left over at the end are not drawn.
            for (size_t i = 1; i + 2 < device.size(); i += 3)
                FlattenBezier(flat, flat.back(), device[i], device[i + 1], device[i + 2], kTolerance);
            Polyline(flat);
            return;
        }
        case EMR_POLYGON: Polygons({device}); return;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON: {
            std::vector<std::vector<TPointD>> figures;
            size_t at = 0;
            for (DWORD count : counts) {
                // A count that reaches past the points stops the split, and the figures before it
                // are still drawn. `at` never exceeds the size, so the subtraction can't wrap.
                if (count > device.size() - at) break;
                figures.emplace_back(device.begin() + ptrdiff_t(at), device.begin() + ptrdiff_t(at + count));
                at += count;
            }
            if (type == EMR_POLYPOLYGON) {
                Polygons(figures);
            } else {
                for (const auto& f : figures) Polyline(f);
            }
            return;
        }
        default: return;
    }
}

// The region becomes an object of its own for this one record and is deleted right after it.
// Inverting needs no brush, painting takes the DC's, and filling and framing take the one passed
// in.
void TWmfRecorder::DoPaintRegion(TDeviceContext& dc, DWORD type, const TRegion& region,
                                 const std::shared_ptr<TBrush>& brush, int w, int h) {
    UseClip(dc);
    UseAttributes(dc, false);
    if (type != EMR_INVERTRGN) UseBrush(dc, type == EMR_PAINTRGN ? dc.State.Brush : brush);
    const int slot = NewSlot();
    WriteRegion(TransformRegion(region, dc.ToDevice()));
    const TMatrix& m = dc.ToDevice();
    size_t start;
    switch (type) {
        case EMR_FILLRGN:
            start = Begin(META_FILLREGION);
            // The record names the brush by its slot, so UseBrush has to have run before. The
            // frame's height and width below are scaled and kept at one pixel or more, so a thin
            // frame doesn't vanish.
            Params({slot, State_.Brush});
            break;
        case EMR_FRAMERGN:
            start = Begin(META_FRAMEREGION);
            Params({slot, State_.Brush, std::max<int>(1, Clamp16(h * m.ScaleY())),
                    std::max<int>(1, Clamp16(w * m.ScaleX()))});
            break;
        case EMR_INVERTRGN:
            start = Begin(META_INVERTREGION);
            Params({slot});
            break;
        default:
            start = Begin(META_PAINTREGION);
            Params({slot});
            break;
    }
    End(start);
    Delete(slot);
}

void TWmfRecorder::DibRecord(WORD function, DWORD rop, UINT usage, const TBox& dest, int sx, int sy, int sw, int sh,
                             std::span<const uint8_t> info, std::span<const uint8_t> bits, const TDibRows* rows) {
    // Does End's work by hand, because the bits may be large: the size is worked out from the head
    // and the length of the bits before those are handed on. With a head of 66 bytes and 7 bytes
    // of bits the record is padded to 74, or 37 words.
    const size_t start = Begin(function);
    Out_.U32(rop);
    if (function == META_STRETCHDIB) Params({int(usage)});
    Params({Clamp16(sh), Clamp16(sw), Clamp16(sy), Clamp16(sx), Clamp16(dest.H), Clamp16(dest.W), Clamp16(dest.Y),
            Clamp16(dest.X)});
    Out_.Bytes(info.data(), info.size());
    // The bits follow the head without passing through the record buffer:
    // the record's size is set now, and the head goes out first.
    const size_t bitsBytes = rows ? rows->Bytes() : bits.size();
    const size_t bytes = Out_.Size() - start + bitsBytes, padded = bytes + bytes % 2;
    Out_.Patch32(start, uint32_t(padded / 2));
    MaxRecord_ = std::max(MaxRecord_, padded / 2);
    Flush();
    if (Sink_ && rows && rows->Count > 0) {
        constexpr size_t kChunkBytes = size_t(1) << 20;
        // Rows are packed about a megabyte at a time. A stride of 4,000 bytes gives 262 rows per
        // piece; a stride above the limit would give 0, so at least one row is taken, and at most
        // as many as there are.
        const size_t fit = kChunkBytes / std::max<size_t>(rows->Stride, 1);
        const int chunkRows = int(std::clamp<size_t>(fit, 1, size_t(rows->Count)));
        std::vector<uint8_t> chunk(size_t(chunkRows) * rows->Stride);
        for (int first = 0; first < rows->Count; first += chunkRows) {
            const int count = std::min(chunkRows, rows->Count - first);
            rows->Pack(first, count, chunk.data());
            Sink_(chunk.data(), size_t(count) * rows->Stride);
        }
    } else if (Sink_ && !bits.empty()) {
        Sink_(bits.data(), bits.size());
    }
    // Counted without a sink too, so that a run that only measures comes to the same size as one
    // that writes.
    Written_ += bitsBytes;
    if (padded != bytes) Out_.U8(0);
    Flush();
}

void TWmfRecorder::DoBlit(TDeviceContext& dc, const TMetaBlit& b) {
    UseClip(dc);
    UseAttributes(dc, false);
    // The destination in device units.
    const TPointD a = dc.DevicePointD(b.X, b.Y);
    const TPointD c = dc.DevicePointD(double(b.X) + b.W, double(b.Y) + b.H);
    // Both corners are rounded and the size is their difference, so neighbouring blits meet: at
    // scale 1.5 a blit at 1 of width 1 covers 2 to 3, and the next starts at 3. A mirrored axis
    // gives a negative size.
    TBox dest{Clamp16(a.X), Clamp16(a.Y), Clamp16(c.X) - Clamp16(a.X), Clamp16(c.Y) - Clamp16(a.Y)};

    if (b.Type == EMR_STRETCHDIBITS || b.Type == EMR_SETDIBITSTODEVICE) {
        const std::vector<PALETTEENTRY>* palette = dc.State.Palette ? &dc.State.Palette->Entries : nullptr;
        TDibInfo dib;
        if (!b.Info || !b.Bits || !ParseBitmapInfo(b.Info, SIZE_MAX, b.Usage, palette, dib)) return;
        const auto* infoBytes = static_cast<const uint8_t*>(b.Info);
        std::vector<uint8_t> info(infoBytes, infoBytes + dib.InfoBytes);
        const bool rle = dib.Compression == BI_RLE8 || dib.Compression == BI_RLE4;
        size_t bitsBytes = size_t(dib.ImageBytes);
        int ySrc = b.SrcY;
        if (b.Type == EMR_SETDIBITSTODEVICE) {
            // Device units already: the size is the source's. A buffer of
            // some scans only gets a header that says so.
            const POINT origin = dc.DevicePoint(b.X, b.Y);
            dest = TBox{Clamp16(origin.x), Clamp16(origin.y), b.SrcW, b.SrcH};
            if (!rle && b.Scans < UINT(dib.Height)) {
                if (dib.Core || b.Scans == 0) return;
                const int32_t height = dib.TopDown ? -int32_t(b.Scans) : int32_t(b.Scans);
                // The copied header now describes just the scans passed in: the height goes in at
                // byte 8, keeping its sign for top-down rows, and the image size at byte 20
                // becomes 0, which uncompressed bitmaps allow. Core headers are laid out
                // differently and were turned away above. With scans 20 to 29 passed in and a
                // source row of 25, the height is 10 and the row becomes 5.
                for (int i = 0; i < 4; ++i) info[8 + size_t(i)] = uint8_t(uint32_t(height) >> (8 * i));
                std::fill(info.begin() + 20, info.begin() + 24, uint8_t(0));
                bitsBytes = size_t(dib.Stride) * b.Scans;
                ySrc -= int(b.StartScan);
            }
        }
        const auto* bitBytes = static_cast<const uint8_t*>(b.Bits);
        DibRecord(META_STRETCHDIB, b.Type == EMR_STRETCHDIBITS ? b.Rop : SRCCOPY, b.Usage, dest, b.SrcX, ySrc, b.SrcW,
                  b.SrcH, info, std::span<const uint8_t>(bitBytes, bitsBytes));
        return;
    }

    TSourcePixels source;
    const bool needsSource = b.Type == EMR_TRANSPARENTBLT || b.Type == EMR_ALPHABLEND || RopUsesSource(RopIndex(b.Rop));
    if (needsSource && b.Source && PackSourceDib(dc, *b.Source, b.SrcX, b.SrcY, b.SrcW, b.SrcH, source)) {
        // Transparency, blending and masks have no record of their own here:
        // the source is copied.
        const DWORD rop = b.Type == EMR_BITBLT || b.Type == EMR_STRETCHBLT || b.Type == EMR_MASKBLT
                                  ? (b.Rop & 0x00FFFFFF)
                                  : SRCCOPY;
        DibRecord(META_DIBSTRETCHBLT, rop, DIB_RGB_COLORS, dest, source.X, source.Y, source.W, source.H, source.Info,
                  {}, &source.Rows);
        return;
    }
    // The source could not be had, so nothing is drawn. What is left needs no source and is
    // written as a pattern fill with the call's brush, or with the DC's if it has none.
    if (needsSource) return;
    UseBrush(dc, b.Brush ? b.Brush : dc.State.Brush);
    const size_t start = Begin(META_PATBLT);
    Out_.U32(b.Rop);
    Params({Clamp16(dest.H), Clamp16(dest.W), Clamp16(dest.Y), Clamp16(dest.X)});
    End(start);
}

void TWmfRecorder::DoText(TDeviceContext& dc, const TMetaText& t) {
    // Glyph indices have no meaning as 8-bit characters, and the record counts its bytes in a
    // signed 16-bit field, so such texts are left out. The count is checked again below, since
    // encoding can make the text longer.
    if (OpenPath(dc) || (t.Options & ETO_GLYPH_INDEX) || t.Text.size() > 0x7FFF) return;
    UseClip(dc);
    UseFont(dc);
    UseAttributes(dc, true);
    const TMatrix& m = dc.ToDevice();
    std::string bytes;
    std::vector<int16_t> dx;
    for (size_t i = 0; i < t.Text.size(); ++i) {
        // Characters are encoded one at a time to know how many bytes each takes, since the record
        // has one advance per byte. The first byte carries the scaled advance and the others 0: a
        // two-byte character 10 units wide at scale 1 gives 10, 0. UseFont must have run, as it
        // sets the character set.
        const std::string piece = Encode(t.Text.substr(i, 1), State_.CharSet);
        bytes += piece;
        if (t.Dx) {
            // With this option the advances come in pairs of x and y, and only x has a place in
            // the record.
            const INT advance = (t.Options & ETO_PDY) ? t.Dx[2 * i] : t.Dx[i];
            for (size_t k = 0; k < piece.size(); ++k) dx.push_back(k == 0 ? Clamp16(advance * m.ScaleX()) : 0);
        }
    }
    if (bytes.size() > 0x7FFF) return;
    const UINT options = t.Options & (ETO_OPAQUE | ETO_CLIPPED);
    const TPoint16 at = Device(dc, t.X, t.Y);
    const size_t start = Begin(META_EXTTEXTOUT);
    Params({at.Y, at.X, int(bytes.size()), int(options)});
    // The rectangle is present in the record exactly when an option is set, so an option without a
    // rectangle still writes four zeros. Otherwise the text would be read from the wrong place.
    if (options && t.Rect) {
        const TPoint16 a = Device(dc, t.Rect->left, t.Rect->top), b = Device(dc, t.Rect->right, t.Rect->bottom);
        Params({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
    } else if (options) {
        Params({0, 0, 0, 0});
    }
    Out_.Bytes(bytes.data(), bytes.size());
    Out_.Align(2);
    for (int16_t v : dx) Out_.I16(v);
    End(start);
}

TWmfSummary TWmfRecorder::Finish() {
    const size_t eof = Begin(META_EOF);
    End(eof);
    // Slots are reused but never removed, so their number is the most objects that existed at
    // once, which is what a player has to make room for.
    return TWmfSummary{Size(), uint16_t(Slots_.size()), MaxRecord_};
}

// The enhanced metafile, in comment records of at most 8 KB of it each.
void WriteEmbeddedEmf(TWmfRecorder& out, const std::vector<uint8_t>& emf) {
    uint16_t sum = 0;
    for (size_t i = 0; i + 1 < emf.size(); i += 2) sum ^= uint16_t(emf[i] | emf[i + 1] << 8);
    // Rounded up: 20,000 bytes make three pieces of 8,192, 8,192 and 3,616 bytes, and the bytes
    // still to come are entered as 11,808, 3,616 and 0.
    const uint32_t pieces = uint32_t((emf.size() + kEmbeddedPiece - 1) / kEmbeddedPiece);
    for (size_t at = 0; at < emf.size(); at += kEmbeddedPiece) {
        const size_t piece = std::min(kEmbeddedPiece, emf.size() - at);
        const size_t start = out.Begin(META_ESCAPE);
        TLeWriter& w = out.Out();
        w.U16(MFCOMMENT);
        // 34 bytes are the fields from the identifier to the total size; the escape's own number
        // and this count are not included.
        w.U16(uint16_t(34 + piece));
        w.U32(kEmbeddedEmfIdentifier);
        w.U32(1);        // an enhanced metafile
        w.U32(0x10000);  // version
        w.U16(uint16_t(~sum));
        w.U32(0);  // flags
        w.U32(pieces);
        w.U32(uint32_t(piece));
        w.U32(uint32_t(emf.size() - at - piece));
        w.U32(uint32_t(emf.size()));
        w.Bytes(emf.data() + at, piece);
        out.End(start);
    }
}

}  // namespace
}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

namespace vlx::platform::gdi {
namespace {

// Plays the enhanced metafile into a Windows-format recorder whose records
// go to `sink` (null: counted only). False when the conversion fails.
bool ConvertToWinMetafile(HENHMETAFILE hemf, INT mapMode, HDC reference, TWmfSink sink, TWmfSummary& summary) {
    auto emf = EnhMetafileOf(hemf);
    if (!emf) return false;
    // Without a reference DC the screen's resolution stands in on both axes.
    int dpiX = ScreenDpi(), dpiY = dpiX;
    if (reference) {
        auto ref = DCOf(reference);
        if (!ref) return false;
        dpiX = ref->DpiX;
        dpiY = ref->DpiY;
    }
    // The picture's frame in pixels of the reference device.
    const ENHMETAHEADER& h = emf->Header;
    auto px = [](double v) { return LONG(std::clamp(std::round(v), -32767.0, 32767.0)); };
    // The frame is in hundredths of a millimetre, 2540 to the inch: at 96 dots per inch a frame
    // 2540 wide becomes 96 pixels.
    const double sx = dpiX / 2540.0, sy = dpiY / 2540.0;
    RECT frame{px(h.rclFrame.left * sx), px(h.rclFrame.top * sy), px(h.rclFrame.right * sx),
               px(h.rclFrame.bottom * sy)};
    if (frame.right <= frame.left || frame.bottom <= frame.top) {
        // The header has no usable frame, so the bounds take its place. They are in pixels of the
        // device the metafile was made for, and are scaled from that device to the reference.
        const TReferenceScale scale = ReferenceScaleOf(h);
        const double bx = sx / scale.PixelsPerHimetricX, by = sy / scale.PixelsPerHimetricY;
        frame = RECT{px(h.rclBounds.left * bx), px(h.rclBounds.top * by), px(h.rclBounds.right * bx),
                     px(h.rclBounds.bottom * by)};
    }
    // Leaves at least one pixel each way, so that the window never has an extent of 0. Left is
    // limited first to make room for right: if both were 32767, they end as 32766 and 32767.
    frame.left = std::min<LONG>(frame.left, 32766);
    frame.top = std::min<LONG>(frame.top, 32766);
    frame.right = std::min<LONG>(std::max(frame.right, frame.left + 1), 32767);
    frame.bottom = std::min<LONG>(std::max(frame.bottom, frame.top + 1), 32767);
    try {
        auto recorder = std::make_shared<TWmfRecorder>(std::move(sink));
        WriteEmbeddedEmf(*recorder, *emf->Data);
        // Other mapping modes get no record here; the window that follows is written in device
        // pixels for every mode.
        if (mapMode == MM_ISOTROPIC || mapMode == MM_ANISOTROPIC) {
            const size_t start = recorder->Begin(META_SETMAPMODE);
            recorder->Out().I16(int16_t(mapMode));
            recorder->End(start);
        }
        size_t start = recorder->Begin(META_SETWINDOWORG);
        recorder->Out().I16(int16_t(frame.top));
        recorder->Out().I16(int16_t(frame.left));
        recorder->End(start);
        start = recorder->Begin(META_SETWINDOWEXT);
        recorder->Out().I16(int16_t(frame.bottom - frame.top));
        recorder->Out().I16(int16_t(frame.right - frame.left));
        recorder->End(start);

        auto dc = std::make_shared<TDeviceContext>(TDeviceContext::TType::Info);
        dc->DpiX = dpiX;
        dc->DpiY = dpiY;
        // The DC shares the recorder, and the local pointer keeps it alive past DeleteDC, so that
        // Failed and Finish can still be asked. The DC itself is moved into the handle table and
        // reached by its handle from here on.
        dc->Recorder = recorder;
        HDC hdc = RegisterAs<TDeviceContext, HDC>(std::move(dc));
        if (!hdc) return false;
        PlayEnhMetaFile(hdc, hemf, &frame);
        DeleteDC(hdc);
        if (recorder->Failed()) return false;
        summary = recorder->Finish();
        // The callers return the size as a 32-bit UINT, so a larger one counts as a failure.
        return summary.Size <= 0xFFFFFFFFu;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace
}  // namespace vlx::platform::gdi

// With no buffer it returns the size needed; otherwise it converts into the buffer and returns the
// bytes written, or 0 on failure. When 0 is returned the buffer may already hold some records, but
// no header.
UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data, INT mapMode, HDC reference) {
    TWmfSummary summary;
    if (!data) return ConvertToWinMetafile(hemf, mapMode, reference, nullptr, summary) ? UINT(summary.Size) : 0;
    // The records go straight into the caller's buffer, the header last.
    size_t at = kWmfHeaderBytes;
    bool fits = size >= kWmfHeaderBytes;
    auto sink = [&](const uint8_t* bytes, size_t n) {
        // Once a piece doesn't fit, all later ones are refused too, so no record can land after a
        // gap. `at` stays within `size` while `fits` holds, and testing it first keeps the
        // subtraction from wrapping when the buffer is smaller than the header.
        if (!fits || n > size - at) {
            fits = false;
            return;
        }
        std::memcpy(data + at, bytes, n);
        at += n;
    };
    if (!ConvertToWinMetafile(hemf, mapMode, reference, sink, summary) || !fits) return 0;
    WriteWmfHeader(summary, data);
    return UINT(summary.Size);
}

// For output that can't be gone back to, such as a stream: the header comes first but depends on
// every record, so the conversion runs twice and has to give the same result both times.
UINT WriteWinMetaFileBits(HENHMETAFILE hemf, INT mapMode, HDC reference,
                          const std::function<void(const BYTE* data, size_t n)>& write) {
    // Once to learn what the header says, once to write.
    TWmfSummary measured, written;
    if (!ConvertToWinMetafile(hemf, mapMode, reference, nullptr, measured)) return 0;
    uint8_t header[kWmfHeaderBytes];
    WriteWmfHeader(measured, header);
    write(header, kWmfHeaderBytes);
    // A different size would mean that the header already written is wrong. On 0 from here,
    // `write` has been called already, and the caller has to discard what it received.
    if (!ConvertToWinMetafile(hemf, mapMode, reference, write, written) || written.Size != measured.Size) return 0;
    return UINT(written.Size);
}
