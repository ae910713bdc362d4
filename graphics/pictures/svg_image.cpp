/*
 * Draws SVG pictures through Direct2D and turns them into bitmaps and PNG data on demand. A
 * picture keeps only its raw bytes at first; the first question for its size or drawing parses
 * them into a document that reads through a stream over those bytes. The PNG versions and the
 * compressed copy are built when asked for and kept until the data changes. All pictures share one
 * render target, created at program start; without its SVG interface, Draw shows a message
 * instead.
 */
#include "graphics/pictures/svg_image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "foundation/exception.h"
#include "foundation/numeric.h"
#include "foundation/ui_texts.h"
#include "graphics/pictures/png_image.h"

namespace vlx {

ID2D1Factory* D2DFactory = nullptr;
IUnknown* DWriteFactory = nullptr;
IUnknown* D2DGdiInterop = nullptr;
ID2D1DCRenderTarget* D2DRenderTarget = nullptr;
ID2D1SolidColorBrush* D2DTextBrush = nullptr;
IUnknown* D2DTypography = nullptr;
ID2D1DeviceContext5* D2DContext5 = nullptr;
int32_t D2DTextEnabled = 0;

namespace {

constexpr D2D1_MATRIX_3X2_F kIdentity{1, 0, 0, 1, 0, 0};

// The largest natural size an SVG picture may claim, so that renderings at
// that size stay allocatable.
constexpr double kMaxSvgSide = 16384;

// A read-only stream over bytes it does not own.
class TPointerStream final : public TCustomMemoryStream {
public:
    int32_t Write(const void*, int32_t) override { return 0; }
};

// Takes the pointer by reference and clears it, so a second release does nothing and later null
// checks see that the object is gone.
template <class T>
void ReleaseInterface(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The single static object ties the Direct2D setup to the program's start and the release to its
// end.
struct TDirect2DUnit {
    TDirect2DUnit() { InitDirect2D(); }
    ~TDirect2DUnit() { ShutdownDirect2D(); }
} direct2DUnit;

}  // namespace

// The SVG renderer does not need DirectWrite: its absence leaves only the
// text objects none.
void InitDirect2D() {
    // An existing factory makes further calls do nothing, even if a later step failed, until
    // ShutdownDirect2D has run.
    if (D2DFactory) return;
    void* factory = nullptr;
    // A single-threaded factory does no locking, so it and the objects made from it must not be
    // used from several threads at once.
    if (D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &factory) < 0 || !factory)
        return;
    D2DFactory = static_cast<ID2D1Factory*>(factory);
    const D2D1_RENDER_TARGET_PROPERTIES properties{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                                   {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                                   0,
                                                   0,
                                                   D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
                                                   D2D1_FEATURE_LEVEL_DEFAULT};
    if (D2DFactory->CreateDCRenderTarget(&properties, &D2DRenderTarget) < 0 || !D2DRenderTarget) return;
    D2DRenderTarget->SetTransform(&kIdentity);
    void* context = nullptr;
    // Another interface of the same render target, not a second one, so drawing through it lands
    // in the DC bound to D2DRenderTarget. Where the system lacks it the pointer stays null, and
    // Parse and Draw test for that.
    if (D2DRenderTarget->QueryInterface(IID_ID2D1DeviceContext5, &context) >= 0)
        D2DContext5 = static_cast<ID2D1DeviceContext5*>(context);
    // DirectWrite: its factory, GDI interop and typography, and text drawing.
    IUnknown* writeFactory = nullptr;
    if (DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &writeFactory) >= 0 && writeFactory) {
        DWriteFactory = writeFactory;
        ++D2DTextEnabled;
    }
}

// Objects made from a factory are released before the factory itself.
void ShutdownDirect2D() {
    ReleaseInterface(D2DTextBrush);
    ReleaseInterface(D2DTypography);
    ReleaseInterface(D2DGdiInterop);
    ReleaseInterface(D2DContext5);
    ReleaseInterface(D2DRenderTarget);
    ReleaseInterface(DWriteFactory);
    ReleaseInterface(D2DFactory);
    D2DTextEnabled = 0;
}

D2D1_COLOR_F ColorToD2D(COLORREF color) {
    // A COLORREF carries no alpha, so the result is always opaque; a channel of 255 becomes 1.0.
    return D2D1_COLOR_F{GetRValue(color) / 255.0f, GetGValue(color) / 255.0f, GetBValue(color) / 255.0f, 1.0f};
}

TSVGImage::~TSVGImage() {
    delete Compressed_;
    delete PngStream_;
    Compressed_ = PngStream_ = nullptr;
    Clear();
}

// Drops only the two streams; the rendered pictures go in Clear. A change of the data needs both
// calls, or old output would be handed out.
void TSVGImage::DropCaches() {
    delete Compressed_;
    delete PngStream_;
    Compressed_ = PngStream_ = nullptr;
}

void TSVGImage::Clear() {
    // The order follows the references: the document reads through the adapter, the adapter
    // through Stream_, and Stream_ points into SvgData. Each user goes before what it uses.
    ReleaseInterface(SvgDocument);
    if (Adapter_) Adapter_->Release();
    Adapter_ = nullptr;
    delete Stream_;
    Stream_ = nullptr;
    SvgData.clear();
    delete Png_;
    delete PngSized_;
    Png_ = PngSized_ = nullptr;
    // Lets the next size query or Draw parse again.
    Parsed = false;
}

void TSVGImage::LoadFromStream(TStream& stream) {
    Clear();
    try {
        const int32_t size = stream.GetSize() - stream.GetPosition();
        if (size > 0) {
            SvgData.resize(size_t(size));
            stream.ReadBuffer(SvgData.data(), size);
        }
    } catch (const Exception&) {
        SvgData.clear();
    }
    DropCaches();
    Changed(this);
}

void TSVGImage::Assign(TPersistent* source) {
    if (auto* svg = dynamic_cast<TSVGImage*>(source)) {
        // Clearing first would destroy the very data that is about to be copied.
        if (svg == this) return;
        Clear();
        // Only the bytes are copied; this picture parses and renders them for itself when needed.
        SvgData = svg->SvgData;
        DropCaches();
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

void TSVGImage::AssignTo(TPersistent* dest) {
    if (auto* svg = dynamic_cast<TSVGImage*>(dest)) {
        svg->Assign(this);
        return;
    }
    // Also matches classes derived from TBitmap, such as TPNGImage. The picture is drawn at its
    // natural size.
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->SetPixelFormat(pf24bit);
        bitmap->SetSize(GetWidth(), GetHeight());
        Draw(bitmap->GetCanvas(), RECT{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
        return;
    }
    TGraphic::AssignTo(dest);
}

void TSVGImage::Parse() {
    if (Parsed) return;
    // Set before the work, so data that cannot be parsed is tried once and not again at every size
    // query; Clear resets it.
    Parsed = true;
    if (SvgData.empty() || !D2DContext5) return;
    Stream_ = new TPointerStream;
    // The stream points into SvgData without copying, so the vector must not change while the
    // document exists.
    Stream_->SetPointer(SvgData.data(), int32_t(SvgData.size()));
    Adapter_ = new TStreamAdapter(Stream_);
    if (D2DContext5->CreateSvgDocument(Adapter_, D2D1_SIZE_F{100, 100}, &SvgDocument) < 0 || !SvgDocument) {
        SvgDocument = nullptr;
        return;
    }
    ID2D1SvgElement* root = nullptr;
    SvgDocument->GetRoot(&root);
    // Used for a side whose attribute is missing or cannot be read as a number.
    float w = 100, h = 100;
    if (root) {
        float v = 0;
        if (root->IsAttributeSpecified(u"width", nullptr) &&
            root->GetAttributeValue(u"width", D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT, &v, sizeof(v)) >= 0)
            w = v;
        if (root->IsAttributeSpecified(u"height", nullptr) &&
            root->GetAttributeValue(u"height", D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT, &v, sizeof(v)) >= 0)
            h = v;
        root->Release();
    }
    // A size that is not a positive number of pixels keeps the default.
    auto side = [](float v) {
        if (!std::isfinite(v) || v <= 0) return int32_t(100);
        // Keeps a side between 1 and 16384: 0.3 becomes 1 and 20000 becomes 16384. The limit is
        // applied before rounding, so a huge float never reaches the integer conversion.
        return int32_t(std::clamp<int64_t>(Round(std::min<double>(v, kMaxSvgSide)), 1, int64_t(kMaxSvgSide)));
    };
    SvgWidth = side(w);
    SvgHeight = side(h);
}

int32_t TSVGImage::GetWidth() {
    Parse();
    // Without a document the size is that of the area for the message, scaled to the screen.
    return SvgDocument ? SvgWidth : ScaleByDPI(200);
}

int32_t TSVGImage::GetHeight() {
    Parse();
    return SvgDocument ? SvgHeight : ScaleByDPI(200);
}

void TSVGImage::Draw(TCanvas* canvas, const RECT& rect) {
    Parse();
    HDC dc = canvas->GetHandle();
    ::FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (SvgDocument && D2DRenderTarget && D2DContext5) {
        // Stretches each axis on its own, so proportions may change: a 100 x 50 picture in a 200 x
        // 200 area is scaled by 2 and 4. No offset is needed, because BindDC puts the origin at
        // the area's corner.
        const D2D1_MATRIX_3X2_F scale{float(rect.right - rect.left) / float(GetWidth()),  0, 0,
                                      float(rect.bottom - rect.top) / float(GetHeight()), 0, 0};
        D2DRenderTarget->SetTransform(&scale);
        D2DRenderTarget->BindDC(dc, &rect);
        D2DRenderTarget->BeginDraw();
        D2DContext5->DrawSvgDocument(SvgDocument);
        D2DRenderTarget->EndDraw(nullptr, nullptr);
        // The target is shared by all pictures, so the scale must not remain for the next user.
        D2DRenderTarget->SetTransform(&kIdentity);
        canvas->Changed();
        return;
    }
    // A message in the picture's place, centred as a block.
    const std::u16string text = TxtW(D2DContext5 ? TText::SvgDisplayError : TText::SvgUnavailable);
    SetBkMode(dc, TRANSPARENT);
    RECT measure = rect;
    // DT_CALCRECT only measures and changes the rectangle it gets, hence the copy. The height is
    // needed because DrawText centres vertically only single lines.
    const int height = DrawTextW(dc, text.c_str(), int(text.size()), &measure, DT_CALCRECT | DT_CENTER | DT_NOPREFIX);
    RECT place = rect;
    // A text 30 high in an area 100 high starts 35 below the top.
    place.top = rect.top + (rect.bottom - rect.top - height) / 2;
    DrawTextW(dc, text.c_str(), int(text.size()), &place, DT_CENTER | DT_NOPREFIX);
    canvas->Changed();
}

// The picture stays owned by this object, and the pointer is valid until Clear. It is stored only
// once complete, so a failed rendering leaves no half-made cache.
TPNGImage* TSVGImage::PngImage() {
    if (!Png_) {
        auto* png = new TPNGImage;
        try {
            png->Assign(this);
        } catch (...) {
            delete png;
            throw;
        }
        Png_ = png;
    }
    return Png_;
}

TPNGImage* TSVGImage::PngImageSized(int32_t width, int32_t height) {
    if (width == GetWidth() && height == GetHeight()) return PngImage();
    // Only one size besides the natural one is kept; asking for another deletes the picture
    // returned before.
    if (PngSized_ && PngSized_->GetWidth() == width && PngSized_->GetHeight() == height) return PngSized_;
    CheckPictureSize(width, height);
    auto* png = new TPNGImage;
    try {
        png->SetPixelFormat(pf24bit);
        png->SetSize(width, height);
        Draw(png->GetCanvas(), RECT{0, 0, width, height});
    } catch (...) {
        delete png;
        throw;
    }
    // The old picture goes only after the new one has been drawn, so an exception above leaves it
    // usable.
    delete PngSized_;
    PngSized_ = png;
    return PngSized_;
}

TMemoryStream* TSVGImage::PngStream() {
    if (!PngStream_) {
        auto* stream = new TMemoryStream;
        try {
            PngImage()->SaveToStream(*stream);
        } catch (...) {
            delete stream;
            throw;
        }
        // Rewound only here, when the stream is built. Callers share the stream and its position.
        stream->SetPosition(0);
        PngStream_ = stream;
    }
    return PngStream_;
}

TMemoryStream* TSVGImage::CompressedData() {
    if (!Compressed_) {
        // The worst-case size for compress2, which then replaces it with the number of bytes
        // really written; only those go into the stream.
        uLongf size = compressBound(uLong(SvgData.size()));
        std::vector<uint8_t> out(size);
        if (compress2(out.data(), &size, SvgData.data(), uLong(SvgData.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            OutOfMemoryError();
        auto* stream = new TMemoryStream;
        stream->WriteBuffer(out.data(), int32_t(size));
        stream->SetPosition(0);
        Compressed_ = stream;
    }
    return Compressed_;
}

}  // namespace vlx
