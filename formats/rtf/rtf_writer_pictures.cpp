// The RTF writer's pictures and floating shapes. Pictures go in their own
// format (PNG or JPEG) when native pictures are on, else as Windows
// metafiles; other kinds are converted through the picture codecs.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "formats/rtf/rtf_writer.h"
#include "formats/rtf/rtf_writer_state.h"
#include "foundation/streams.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"
#include "platform/gdi/metafile_api.h"

namespace vlx {

namespace {

enum class TBlipKind { None, Png, Jpeg, Emf, Wmf, Bmp, Svg, Other };

TBlipKind KindOf(const std::vector<uint8_t>& d) {
    auto at = [&](size_t i) -> uint8_t { return i < d.size() ? d[i] : 0; };
    if (d.size() < 4) return TBlipKind::None;
    if (at(0) == 0x89 && at(1) == 'P' && at(2) == 'N' && at(3) == 'G') return TBlipKind::Png;
    if (at(0) == 0xFF && at(1) == 0xD8) return TBlipKind::Jpeg;
    if (at(0) == 'B' && at(1) == 'M') return TBlipKind::Bmp;
    if (at(0) == 1 && at(1) == 0 && at(2) == 0 && at(3) == 0 && at(40) == ' ' && at(41) == 'E' && at(42) == 'M' &&
        at(43) == 'F')
        return TBlipKind::Emf;
    if (at(0) == 0xD7 && at(1) == 0xCD && at(2) == 0xC6 && at(3) == 0x9A) return TBlipKind::Wmf;
    if ((at(0) == 1 || at(0) == 2) && at(1) == 0 && at(2) == 9 && at(3) == 0) return TBlipKind::Wmf;
    const size_t probe = std::min<size_t>(d.size(), 512);
    const std::string_view head(reinterpret_cast<const char*>(d.data()), probe);
    if (head.find("<svg") != std::string_view::npos) return TBlipKind::Svg;
    return TBlipKind::Other;
}

// The picture decoded into a graphic of its kind; none when it cannot be.
std::unique_ptr<TGraphic> LoadGraphic(const std::vector<uint8_t>& data, TBlipKind kind) {
    std::unique_ptr<TGraphic> g;
    switch (kind) {
        case TBlipKind::Png: g = std::make_unique<TPNGImage>(); break;
        case TBlipKind::Jpeg: g = std::make_unique<TJPEGImage>(); break;
        case TBlipKind::Bmp: g = std::make_unique<TBitmap>(); break;
        case TBlipKind::Emf:
        case TBlipKind::Wmf: g = std::make_unique<TMetafile>(); break;
        case TBlipKind::Svg: g = std::make_unique<TSVGImage>(); break;
        default: return nullptr;
    }
    try {
        TMemoryStream stream;
        stream.Write(data.data(), int32_t(data.size()));
        stream.Position = 0;
        g->LoadFromStream(stream);
    } catch (...) {
        return nullptr;
    }
    if (g->GetEmpty()) return nullptr;
    return g;
}

// A PNG of the graphic drawn at the size; empty on failure.
std::vector<uint8_t> RenderPng(TGraphic& g, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    try {
        width = std::clamp(width, 1, 4096);
        height = std::clamp(height, 1, 4096);
        TPNGImage png;
        png.SetPixelFormat(pf24bit);
        png.SetSize(width, height);
        png.GetCanvas()->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, width, height});
        png.GetCanvas()->StretchDraw(RECT{0, 0, width, height}, &g);
        TMemoryStream stream;
        png.SaveToStream(stream);
        out.assign(stream.Memory, stream.Memory + stream.Size);
    } catch (...) {
        out.clear();
    }
    return out;
}

// The Windows-metafile bits of a picture, measured before they are
// written: a Windows metafile's own bytes (without its placeable header),
// else the bytes that converting an enhanced metafile gives: the picture's
// own, or one with the picture drawn into it, converted with the
// anisotropic mapping mode. Converted bytes are made again as they are
// written and never held whole, so a large bitmap lies once in the enhanced
// metafile and goes from there to the output.
struct TWindowsMetafileBits {
    std::span<const uint8_t> Own;
    TMetafile Recorded;
    HENHMETAFILE Emf = nullptr;
    size_t Size = 0;  // 0: the picture has no such form

    // Passes the bytes on in pieces; false when they did not come out as
    // measured.
    bool Write(const std::function<void(const uint8_t*, size_t)>& sink) const {
        if (!Emf) {
            sink(Own.data(), Own.size());
            return true;
        }
        return WriteWinMetaFileBits(Emf, 8, nullptr, sink) == Size;
    }
};

// Takes a Windows metafile's own bytes, or records the picture into an
// enhanced metafile unless it is one; Measure then gives the size.
void PrepareWindowsMetafileBits(TWindowsMetafileBits& out, const std::vector<uint8_t>& data, TBlipKind kind,
                                TGraphic* graphic, int32_t width, int32_t height) {
    if (kind == TBlipKind::Wmf) {
        const size_t skip = data.size() > 22 && data[0] == 0xD7 && data[1] == 0xCD ? 22 : 0;
        out.Own = std::span<const uint8_t>(data).subspan(skip);
        out.Size = out.Own.size();
        return;
    }
    if (!graphic) return;
    try {
        TMetafile* source = dynamic_cast<TMetafile*>(graphic);
        if (source && source->GetHandle()) {
            out.Emf = source->GetHandle();
        } else {
            out.Recorded.SetPixelSize(std::clamp(width, 1, 4096), std::clamp(height, 1, 4096));
            {
                TMetafileCanvas canvas(&out.Recorded, nullptr);
                canvas.StretchDraw(RECT{0, 0, std::clamp(width, 1, 4096), std::clamp(height, 1, 4096)}, graphic);
            }
            out.Emf = out.Recorded.GetHandle();
        }
    } catch (...) {
        out.Emf = nullptr;
    }
}

void MeasureWindowsMetafileBits(TWindowsMetafileBits& out) {
    if (!out.Emf) return;
    constexpr size_t kMaxBits = size_t(1) << 28;
    try {
        const UINT size = GetWinMetaFileBits(out.Emf, 0, nullptr, 8, nullptr);
        if (size == 0 || size > kMaxBits) {
            out.Emf = nullptr;
            return;
        }
        out.Size = size;
    } catch (...) {
        out.Emf = nullptr;
        out.Size = 0;
    }
}

}  // namespace

// The shape's encoded picture: the bytes of its graphic's data file, else
// those a list picture bullet was given.
static std::vector<uint8_t> PictureBytes(const TShape& shape) {
    std::vector<uint8_t> data;
    if (shape.Graphic && shape.Graphic->HasData() && shape.Graphic->ReadData(data)) return data;
    return shape.PictureData;
}

namespace {

int32_t Twips(int64_t pixels) { return int32_t(std::clamp<int64_t>(pixels * 15, 0, INT32_MAX)); }
int32_t HundredthsOfMm(int32_t twips) { return int32_t(int64_t(twips) * 2540 / 1440); }

}  // namespace

void TRtfWriter::WritePicture(TShape* shape, bool inLine, bool forceNative) {
    const std::vector<uint8_t> data = PictureBytes(*shape);
    const TBlipKind kind = KindOf(data);
    const TShapeProps& props = shape->Props;
    std::unique_ptr<TGraphic> graphic;
    auto decoded = [&]() -> TGraphic* {
        if (!graphic) graphic = LoadGraphic(data, kind);
        return graphic.get();
    };
    int32_t width = std::max(shape->PictureWidth, 0), height = std::max(shape->PictureHeight, 0);
    if ((width == 0 || height == 0) && decoded()) {
        width = graphic->GetWidth();
        height = graphic->GetHeight();
    }

    // The data: the picture's own bytes in native form, else Windows-metafile
    // bits. A picture that is already a Windows metafile keeps its bits, so a
    // picture converted by one save is not converted again by the next; one
    // that cannot be converted goes in native form rather than being lost.
    bool native = NativePictures || forceNative;
    TWindowsMetafileBits metafile;
    if (!native && !data.empty()) {
        PrepareWindowsMetafileBits(metafile, data, kind, decoded(), width, height);
        // A bitmap's pixels are in the recorded metafile now: its decoded
        // form goes, so that the two are not held together while the bits
        // are converted and written. It is decoded again should it be needed.
        if (kind == TBlipKind::Png || kind == TBlipKind::Jpeg || kind == TBlipKind::Bmp) graphic.reset();
        MeasureWindowsMetafileBits(metafile);
        if (metafile.Size == 0) native = true;
    }
    std::vector<uint8_t> rendered;
    if (native && kind != TBlipKind::Png && kind != TBlipKind::Jpeg) {
        if (TGraphic* g = decoded()) rendered = RenderPng(*g, width, height);
    }

    Group(TRtfWord::Pict);
    // An in-line picture's own properties and description; a picture frame
    // with nothing more is what reading a bare \pict gives, so it writes none.
    const auto& pairs = props.Pairs();
    const bool ownProps =
            !pairs.empty() &&
            !(pairs.size() == 1 && pairs[0] == std::pair<int32_t, int32_t>(kSpShapeType, kShapeTypePictureFrame));
    if (inLine && (ownProps || !props.Description.empty())) {
        StarGroup(TRtfWord::Picprop);
        Phrase(props.RtfText());
        if (!props.Description.empty()) {
            Raw("{\\sp{\\sn wzDescription}{\\sv ");
            Text16(props.Description);
            Raw("}}");
        }
        Close();
    }
    if (kind == TBlipKind::Svg) {
        StarGroup(TRtfWord::Svgdata);
        RawChar(' ');
        bool written = false;
        if (auto* svg = dynamic_cast<TSVGImage*>(decoded())) {
            if (TMemoryStream* z = svg->CompressedData(); z && z->Size > 0) {
                Data(z->Memory, z->Size, false);
                written = true;
            }
        }
        if (!written) Data(data.data(), int32_t(data.size()), false);
        Close();
    }
    if (!native)
        Value(TRtfWord::Wmetafile, 8);
    else
        Word(kind == TBlipKind::Jpeg ? TRtfWord::Jpegblip : TRtfWord::Pngblip);

    // \picw, \pich: the picture's own size. A metafile written as one keeps
    // the extent it was read with (its size in pixels is derived from the
    // shown size, and recomputing the extent from that would drift by a
    // rounding at each save); other pictures give their pixels at 96 dpi.
    const TDocGraphic* g = shape->Graphic.get();
    const bool keepsExtent =
            !native && g && g->HasData() && g->Kind == kPictureMetafile && g->ExtentX > 0 && g->ExtentY > 0;
    Value(TRtfWord::Picw, keepsExtent ? g->ExtentX : HundredthsOfMm(Twips(width)));
    Value(TRtfWord::Pich, keepsExtent ? g->ExtentY : HundredthsOfMm(Twips(height)));
    // \picwgoal, \pichgoal: the shown size in twips.
    int32_t goalW = props.NaturalWidth > 0 ? props.NaturalWidth : Twips(width);
    int32_t goalH = props.NaturalHeight > 0 ? props.NaturalHeight : Twips(height);
    if (shape->IsHorizontalRule()) {
        goalH = props.GetValue(kSpHeightHR);
        if (goalH < 2 || goalH > 31680) goalH = 30;
    }
    Value(TRtfWord::Picwgoal, goalW);
    Value(TRtfWord::Pichgoal, goalH);
    const bool fitScale = props.FitToWidth && props.FitScale > 0 && props.FitScale != 100;
    if (fitScale) {
        Value(TRtfWord::Picscalex, props.FitScale);
        Value(TRtfWord::Picscaley, props.FitScale);
    } else {
        if (props.ScaleX != 100) Value(TRtfWord::Picscalex, props.ScaleX);
        if (props.ScaleY != 100) Value(TRtfWord::Picscaley, props.ScaleY);
    }
    if (props.FitToWidth) Word(TRtfWord::Zoomtofitpage);
    if (!native && !ToFile && kind == TBlipKind::Jpeg) {
        StarGroup(TRtfWord::Jpegdata);
        RawChar(' ');
        Data(data.data(), int32_t(data.size()), false);
        Close();
    }
    if (!Binary) RawChar(' ');
    if (!native) {
        bool complete = true;
        StreamData(int32_t(metafile.Size), true, [&](const TDataSink& sink) { complete = metafile.Write(sink); });
        if (!complete) throw Exception("The picture could not be converted");
    } else if (kind == TBlipKind::Png || kind == TBlipKind::Jpeg) {
        Data(data.data(), int32_t(data.size()), true);
    } else {
        Data(rendered.data(), int32_t(rendered.size()), true);
    }
    Close();
}

void TRtfWriter::WriteShape(TShape* shape, int32_t anchorPar) {
    const TShapeProps& props = shape->Props;
    Group(TRtfWord::Shp);
    StarGroup(TRtfWord::Shpinst);
    // The place relative to the anchor as read; a shape placed by the program
    // alone gives its layout rectangle, else its shown size.
    TRect rect = props.Bounds;
    if (rect.Width() <= 0 || rect.Height() <= 0) rect = shape->Rect;
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        const int32_t w = props.NaturalWidth > 0 ? props.NaturalWidth : Twips(std::max(shape->PictureWidth, 0));
        const int32_t h = props.NaturalHeight > 0 ? props.NaturalHeight : Twips(std::max(shape->PictureHeight, 0));
        rect.Right = int32_t(std::min<int64_t>(int64_t(rect.Left) + int64_t(w) * props.ScaleX / 100, INT32_MAX));
        rect.Bottom = int32_t(std::min<int64_t>(int64_t(rect.Top) + int64_t(h) * props.ScaleY / 100, INT32_MAX));
    }
    Value(TRtfWord::Shpleft, rect.Left);
    Value(TRtfWord::Shptop, rect.Top);
    Value(TRtfWord::Shpright, rect.Right);
    Value(TRtfWord::Shpbottom, rect.Bottom);
    const TRect& page = shape->PageRect;
    if (page.Left != 0 || page.Top != 0 || page.Right != 0 || page.Bottom != 0) {
        const int32_t posH = props.GetValue(kSpPosH), posV = props.GetValue(kSpPosV);
        if (posH < 1 || posH > 3) {
            Value(TRtfWord::Shpleftpg, page.Left);
            Value(TRtfWord::Shprightpg, page.Right);
        }
        if (posV < 1 || posV > 3) {
            Value(TRtfWord::Shptoppg, page.Top);
            Value(TRtfWord::Shpbottompg, page.Bottom);
        }
    }
    Value(TRtfWord::Shpfhdr, anchorPar >= 0 && Doc.StoryOfPar(anchorPar) == kStoryHeaderFooter ? 1 : 0);
    Value(TRtfWord::Shpwr, shape->Props.WrapType ? shape->Props.WrapType : int32_t(kWrapNone));
    Value(TRtfWord::Shpwrk, shape->Props.WrapSide);
    Value(TRtfWord::Shpz, props.ZOrder);
    Phrase("\\shpbxignore\\shpbyignore");
    Phrase(props.RtfText());
    if (!PictureBytes(*shape).empty()) {
        Group(TRtfWord::Sp);
        PlainProperty(TRtfWord::Sn, "pib");
        Group(TRtfWord::Sv);
        RawChar(' ');
        WritePicture(shape, false, false);
        Close();
        Close();
    }
    if (props.HasWrapPolygon()) {
        // The vertex count and every vertex, the first repeated at the end
        // unless the polygon as read is closed already (reading keeps every
        // vertex, so closing it again would add one at each save).
        std::vector<TWrapPoint> points = props.WrapPolygon;
        if (points.front() != points.back()) points.push_back(points.front());
        std::string text = "8;" + std::to_string(points.size());
        for (const TWrapPoint& v : points) text += ";(" + std::to_string(v.X) + "," + std::to_string(v.Y) + ")";
        Raw("{\\sp{\\sn pWrapPolygonVertices}{\\sv ");
        Raw(text);
        Raw("}}");
    }
    if (!props.Description.empty()) {
        Raw("{\\sp{\\sn wzDescription}{\\sv ");
        Text16(props.Description);
        Raw("}}");
    }
    Close();
    Close();
}

}  // namespace vlx
