#pragma once
// Recording drawing calls. A DC made by CreateEnhMetaFileW carries a
// recorder; every call of the drawing layer on such a DC hands the recorder
// what it does, described by the enhanced-metafile record of the call and
// its arguments in the DC's logical units, before the call changes the DC.
// The DC itself keeps its state as any DC does (it has no pixels), so
// recorders read transforms, pens, brushes, fonts, clips and paths from it.
//
// Two recorders exist: the enhanced-metafile recorder writes the records as
// they are; the Windows-format recorder (for GetWinMetaFileBits) writes
// drawing in the DC's device units, with the state it needs made current
// before each drawing record.

#include <memory>
#include <span>
#include <string_view>

#include "platform/gdi/dc.h"
#include "platform/gdi/metafile_defs.h"

namespace vlx::platform::gdi {

// A block transfer as recorded: EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT,
// EMR_TRANSPARENTBLT, EMR_ALPHABLEND (sources from a DC), EMR_STRETCHDIBITS
// and EMR_SETDIBITSTODEVICE (sources from the caller's DIB).
struct TMetaBlit {
    DWORD Type = EMR_BITBLT;
    int X = 0, Y = 0, W = 0, H = 0;  // destination, logical units
    // The raster operation; for EMR_ALPHABLEND the blend function packed
    // (BlendOp, BlendFlags, SourceConstantAlpha, AlphaFormat from the low
    // byte); for EMR_TRANSPARENTBLT the transparent colour.
    DWORD Rop = SRCCOPY;
    // The pattern when it is not the DC's brush (FillRect and the other
    // rectangle helpers of the window manager).
    std::shared_ptr<TBrush> Brush;
    // A source DC and its rectangle in its logical units.
    TDeviceContext* Source = nullptr;
    int SrcX = 0, SrcY = 0, SrcW = 0, SrcH = 0;
    // MaskBlt's mask and where the mask's rectangle starts.
    const TBitmap* Mask = nullptr;
    int MaskX = 0, MaskY = 0;
    // A caller's DIB: header with its colour table, and bits.
    const void* Info = nullptr;
    size_t InfoBytes = 0;
    const void* Bits = nullptr;
    size_t BitsBytes = 0;
    UINT Usage = DIB_RGB_COLORS;
    UINT StartScan = 0, Scans = 0;  // SetDIBitsToDevice
};

// Text output as recorded (EMR_EXTTEXTOUTW).
struct TMetaText {
    int X = 0, Y = 0;
    UINT Options = 0;
    const RECT* Rect = nullptr;  // with ETO_OPAQUE or ETO_CLIPPED
    std::u16string_view Text;
    const INT* Dx = nullptr;  // advances, two per character with ETO_PDY
    // The extent of the text in logical units, for the record's bounds;
    // zero when the caller did not measure it.
    SIZE Extent{};
};

class TMetaRecorder {
public:
    TMetaRecorder();
    virtual ~TMetaRecorder();
    TMetaRecorder(const TMetaRecorder&) = delete;
    TMetaRecorder& operator=(const TMetaRecorder&) = delete;

    // A call with fixed 32-bit fields in the record's order: the attribute
    // setters ({value}), points and sizes ({x, y}), scalings ({xNum, xDenom,
    // yNum, yDenom}), boxes ({left, top, right, bottom} and more for round
    // rectangles and arcs), EMR_SETPIXELV ({x, y, colour}), EMR_EXTFLOODFILL
    // ({x, y, colour, mode}), EMR_RESTOREDC ({relative level}), and the
    // calls without fields (EMR_SAVEDC and the path calls).
    virtual void Call(TDeviceContext& dc, DWORD type, std::span<const int32_t> fields) = 0;
    // EMR_SETWORLDTRANSFORM, EMR_MODIFYWORLDTRANSFORM.
    virtual void Transform(TDeviceContext& dc, DWORD type, const XFORM& xform, DWORD mode) = 0;
    // Lines, polygons and curves; `counts` holds the figures' point counts
    // for the poly-poly kinds, else the single count.
    virtual void Poly(TDeviceContext& dc, DWORD type, std::span<const POINT> points, std::span<const DWORD> counts) = 0;
    // A pen, brush, font or palette selected into the DC.
    virtual void Select(TDeviceContext& dc, const std::shared_ptr<TGdiObject>& object) = 0;
    // ExtSelectClipRgn with a region in device units (null: no clip region).
    virtual void ClipRegion(TDeviceContext& dc, const TRegion* region, int mode) = 0;
    // EMR_FILLRGN, EMR_FRAMERGN (stroke w x h), EMR_INVERTRGN, EMR_PAINTRGN;
    // the region in logical units.
    virtual void PaintRegion(TDeviceContext& dc, DWORD type, const TRegion& region,
                             const std::shared_ptr<TBrush>& brush, int w, int h) = 0;
    virtual void Blit(TDeviceContext& dc, const TMetaBlit& blit) = 0;
    virtual void Text(TDeviceContext& dc, const TMetaText& text) = 0;
    virtual void Comment(TDeviceContext& dc, std::span<const uint8_t> data) = 0;
    // An object that was used is being deleted.
    virtual void ObjectDeleted(HGDIOBJ handle) = 0;
};

// ---- the hooks of the drawing calls

inline void RecordCall(TDeviceContext& dc, DWORD type, std::initializer_list<int32_t> fields) {
    if (dc.Recorder) dc.Recorder->Call(dc, type, std::span<const int32_t>(fields.begin(), fields.size()));
}
inline void RecordPoly(TDeviceContext& dc, DWORD type, const POINT* points, size_t count) {
    if (!dc.Recorder) return;
    const DWORD n = DWORD(count);
    dc.Recorder->Poly(dc, type, std::span<const POINT>(points, count), std::span<const DWORD>(&n, 1));
}
inline void RecordPolyPoly(TDeviceContext& dc, DWORD type, const POINT* points, size_t total,
                           std::span<const DWORD> counts) {
    if (dc.Recorder) dc.Recorder->Poly(dc, type, std::span<const POINT>(points, total), counts);
}

// For text output (ExtTextOutW and the calls built on it): hands the call
// to the DC's recorder, when it has one.
void RecordText(TDeviceContext& dc, const TMetaText& text);
// ExtTextOutW on a recording DC: measures the text with the DC's font,
// moves the current position for TA_UPDATECP and records it.
void RecordTextOut(HDC hdc, TDeviceContext& dc, int x, int y, UINT options, const RECT* rect, std::u16string_view text,
                   const INT* advances);

// DeleteObject tells every live recorder that used the object.
void ForgetRecordedObject(HGDIOBJ handle);

}  // namespace vlx::platform::gdi
