// Direct2D's SVG rendering on librsvg and Cairo. Drawing goes through a
// transparent 32-bit surface of the bound rectangle that is blended onto the
// device context with its per-pixel alpha, so the context's clip and target
// format apply as for any other drawing.

#include "platform/d2d/d2d.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace vlx::platform::d2d {
namespace {

// Turns SVG streams into pictures on a GDI device context. Control starts at D2D1CreateFactory,
// whose factory makes a render target; the target is bound with BindDC and hands out, through
// QueryInterface, the context that parses streams and draws documents. Drawing needs BindDC, then
// BeginDraw, then DrawSvgDocument, then EndDraw, since the bound context, rectangle, transform and
// drawing flag all live in the render target. Helper objects hold a counted reference to the
// object they work on, so callers may release them in whatever order they like.
constexpr size_t kMaxSvgBytes = size_t(64) << 20;
// The most pixels one drawing renders; larger bound rectangles draw nothing.
constexpr int64_t kMaxDrawPixels = int64_t(1) << 26;

template <class TInterface>
class TUnknown : public TInterface {
public:
    // The count starts at 1, so a creator hands that first reference to its caller without calling
    // AddRef.
    ULONG AddRef() override { return ++Refs_; }
    ULONG Release() override {
        // The result is kept in a local because Refs_ is gone after delete this. The atomic
        // decrement lets exactly one caller see 0.
        const ULONG n = --Refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT QueryInterface(const GUID_OLE&, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    // Protected, so that objects end through Release and are not deleted from outside.
    ~TUnknown() override = default;

private:
    std::atomic<ULONG> Refs_{1};
};

// Exact, case-sensitive comparison; a null name matches nothing.
bool Is(LPCWSTR name, std::u16string_view what) { return name && std::u16string_view(name) == what; }

// ---- SVG documents

class TSvgDocument final : public TUnknown<ID2D1SvgDocument> {
public:
    // Takes over the caller's reference to the handle, which the destructor drops; the caller must
    // not unref it afterwards.
    TSvgDocument(RsvgHandle* handle, D2D1_SIZE_F viewport) : Handle(handle), Viewport(viewport) {}

    void GetRoot(ID2D1SvgElement** root) override;
    D2D1_SIZE_F GetViewportSize() const override { return Viewport; }

    // A length of the root element in pixels; false when not given.
    bool Length(bool height, float& value) const {
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength width{}, heightLength{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(Handle, &hasWidth, &width, &hasHeight, &heightLength, &hasViewBox,
                                             &viewBox);
        const RsvgLength& l = height ? heightLength : width;
        if (!(height ? hasHeight : hasWidth)) return false;
        const double percentBase = height ? Viewport.height : Viewport.width;
        double px = l.length;
        switch (l.unit) {
            // librsvg gives percentages as fractions, so 50% arrives as 0.5 and with a viewport
            // 200 wide yields 100 pixels.
            case RSVG_UNIT_PERCENT: px = l.length * percentBase; break;
            case RSVG_UNIT_PX: break;
            // Font-relative units assume a fixed font size of 16 pixels and an ex of half that, so
            // 2em gives 32 whatever font size the document sets.
            case RSVG_UNIT_EM: px = l.length * 16.0; break;
            case RSVG_UNIT_EX: px = l.length * 8.0; break;
            case RSVG_UNIT_IN: px = l.length * 96.0; break;
            case RSVG_UNIT_CM: px = l.length * 96.0 / 2.54; break;
            case RSVG_UNIT_MM: px = l.length * 96.0 / 25.4; break;
            // Absolute units go through inches at 96 pixels each: 72pt, 2.54cm and 25.4mm all give
            // 96.
            case RSVG_UNIT_PT: px = l.length * 96.0 / 72.0; break;
            case RSVG_UNIT_PC: px = l.length * 16.0; break;
            default: break;
        }
        // Infinite or NaN lengths count as not given, which keeps them out of the viewport passed
        // to the renderer.
        if (!std::isfinite(px)) return false;
        value = float(px);
        return true;
    }

    // The size the document draws at: its width and height, else the viewport.
    D2D1_SIZE_F NaturalSize() const {
        // Each side falls back on its own, also when its length is zero or negative: width 200 and
        // no height in a 640 by 480 viewport gives 200 by 480.
        D2D1_SIZE_F size = Viewport;
        float v = 0;
        if (Length(false, v) && v > 0) size.width = v;
        if (Length(true, v) && v > 0) size.height = v;
        return size;
    }

    RsvgHandle* Handle;
    D2D1_SIZE_F Viewport;

private:
    ~TSvgDocument() override { g_object_unref(Handle); }
};

class TSvgRoot final : public TUnknown<ID2D1SvgElement> {
public:
    // The reference keeps the document alive while a caller still holds its root element.
    explicit TSvgRoot(TSvgDocument* document) : Document_(document) { Document_->AddRef(); }

    BOOL IsAttributeSpecified(LPCWSTR name, BOOL* inherited) override {
        if (inherited) *inherited = FALSE;
        float v;
        if (Is(name, u"width")) return Document_->Length(false, v);
        if (Is(name, u"height")) return Document_->Length(true, v);
        return FALSE;
    }

    HRESULT GetAttributeValue(LPCWSTR name, D2D1_SVG_ATTRIBUTE_POD_TYPE type, void* value,
                              UINT32 valueSizeInBytes) override {
        // The buffer must be exactly one float in size; on every failure it is left untouched.
        if (type != D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT || !value || valueSizeInBytes != sizeof(float))
            return E_INVALIDARG;
        float v = 0;
        const bool found = Is(name, u"width")    ? Document_->Length(false, v)
                           : Is(name, u"height") ? Document_->Length(true, v)
                                                 : false;
        if (!found) return E_INVALIDARG;
        std::memcpy(value, &v, sizeof(v));
        return S_OK;
    }

private:
    ~TSvgRoot() override { Document_->Release(); }
    TSvgDocument* Document_;
};

void TSvgDocument::GetRoot(ID2D1SvgElement** root) {
    // Each call makes a new element object, whose first reference belongs to the caller.
    if (root) *root = new TSvgRoot(this);
}

// ---- render target

class TSolidBrush final : public TUnknown<ID2D1SolidColorBrush> {
public:
    explicit TSolidBrush(const D2D1_COLOR_F& color) : Color_(color) {}
    void SetColor(const D2D1_COLOR_F* color) override {
        if (color) Color_ = *color;
    }
    D2D1_COLOR_F GetColor() const override { return Color_; }

private:
    D2D1_COLOR_F Color_;
};

class TRenderTarget;

// A separate object with its own count, not another face of the render target. It has no drawing
// state of its own and passes drawing on to the target, which it keeps alive.
class TDeviceContext5 final : public TUnknown<ID2D1DeviceContext5> {
public:
    explicit TDeviceContext5(TRenderTarget* target);
    HRESULT CreateSvgDocument(IStream* stream, D2D1_SIZE_F viewportSize, ID2D1SvgDocument** document) override;
    void DrawSvgDocument(ID2D1SvgDocument* document) override;

private:
    ~TDeviceContext5() override;
    TRenderTarget* Target_;
};

class TRenderTarget final : public TUnknown<ID2D1DCRenderTarget> {
public:
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (IsEqualGUID(iid, IID_ID2D1DCRenderTarget)) {
            AddRef();
            *object = static_cast<ID2D1DCRenderTarget*>(this);
            return S_OK;
        }
        // The new context's initial reference is the one the caller gets, so no AddRef is needed
        // here, unlike in the branch above. Each query makes another context, all sharing this
        // target's state.
        if (IsEqualGUID(iid, IID_ID2D1DeviceContext5)) {
            *object = static_cast<ID2D1DeviceContext5*>(new TDeviceContext5(this));
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    void SetTransform(const D2D1_MATRIX_3X2_F* transform) override {
        if (transform) Transform = *transform;
    }
    void GetTransform(D2D1_MATRIX_3X2_F* transform) const override {
        if (transform) *transform = Transform;
    }
    HRESULT BindDC(HDC hdc, const RECT* subRect) override {
        // A refused call leaves the earlier binding in place.
        if (!hdc || !subRect) return E_INVALIDARG;
        // The device context is only borrowed: it is never released here and must stay valid while
        // drawing.
        Dc = hdc;
        Rect = *subRect;
        return S_OK;
    }
    // Without a bound context drawing does not begin, and the matching EndDraw reports
    // D2DERR_WRONG_STATE.
    void BeginDraw() override { Drawing = Dc != nullptr; }
    HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override {
        if (tag1) *tag1 = 0;
        if (tag2) *tag2 = 0;
        const bool was = Drawing;
        Drawing = false;
        return was ? S_OK : D2DERR_WRONG_STATE;
    }
    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush) override {
        if (!brush) return E_POINTER;
        *brush = new TSolidBrush(color);
        return S_OK;
    }

    void Draw(TSvgDocument* document);

    D2D1_MATRIX_3X2_F Transform{1, 0, 0, 1, 0, 0};
    HDC Dc = nullptr;
    RECT Rect{};
    bool Drawing = false;
};

TDeviceContext5::TDeviceContext5(TRenderTarget* target) : Target_(target) { Target_->AddRef(); }

TDeviceContext5::~TDeviceContext5() { Target_->Release(); }

HRESULT TDeviceContext5::CreateSvgDocument(IStream* stream, D2D1_SIZE_F viewportSize, ID2D1SvgDocument** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!stream) return E_INVALIDARG;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    for (;;) {
        ULONG n = 0;
        const HRESULT hr = stream->Read(chunk, sizeof(chunk), &n);
        if (hr < 0) return hr;
        // Checked before the append, so the buffer never grows past the limit, however long the
        // stream is.
        if (data.size() + n > kMaxSvgBytes) return E_OUTOFMEMORY;
        data.insert(data.end(), chunk, chunk + n);
        if (n < sizeof(chunk)) break;
    }
    if (data.empty()) return E_FAIL;
    // Without a base address the document cannot reach other files.
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(data.data(), gsize(data.size()), &error);
    if (error) g_error_free(error);
    if (!handle) return E_FAIL;
    // Matches the 96 per inch used in TSvgDocument::Length, so that physical units render at the
    // size that the root element reports.
    rsvg_handle_set_dpi(handle, 96.0);
    *document = new TSvgDocument(handle, viewportSize);
    return S_OK;
}

void TDeviceContext5::DrawSvgDocument(ID2D1SvgDocument* document) {
    if (document) Target_->Draw(static_cast<TSvgDocument*>(document));
}

void TRenderTarget::Draw(TSvgDocument* document) {
    if (!Drawing || !Dc) return;
    const int width = Rect.right - Rect.left, height = Rect.bottom - Rect.top;
    // The product is taken in 64 bits because 65536 by 65536 would overflow an int. 8192 by 8192
    // is exactly the limit and still draws.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxDrawPixels) return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its first row is the top one, as Cairo
    // expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP layer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!layer) return;
    // Cairo draws straight into the bitmap's memory. Rows of 32-bit pixels need no padding, so the
    // stride is width * 4.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t m;
    // The surface covers just the bound rectangle, so the transform's origin is that rectangle's
    // top left corner, not the device context's.
    cairo_matrix_init(&m, Transform._11, Transform._12, Transform._21, Transform._22, Transform._31, Transform._32);
    cairo_set_matrix(cr, &m);
    const D2D1_SIZE_F size = document->NaturalSize();
    // The viewport is the document's own size, so nothing is fitted to the bound rectangle: a 200
    // by 100 document fills a 400 by 200 rectangle only under a transform that scales by 2.
    const RsvgRectangle viewport{0, 0, size.width, size.height};
    GError* error = nullptr;
    rsvg_handle_render_document(document->Handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    // Pending drawing must reach the bitmap before GDI reads it, and the surface must go before
    // the bitmap whose memory it borrows.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    HDC memory = CreateCompatibleDC(Dc);
    HGDIOBJ old = SelectObject(memory, layer);
    // Constant alpha 255 leaves the per-pixel alpha alone to decide. AC_SRC_ALPHA expects
    // premultiplied colours, which is how CAIRO_FORMAT_ARGB32 stores them.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(Dc, Rect.left, Rect.top, width, height, memory, 0, 0, width, height, blend);
    // The layer is deselected first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(layer);
}

class TFactory final : public TUnknown<ID2D1Factory> {
public:
    HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                 ID2D1DCRenderTarget** target) override {
        if (!target) return E_POINTER;
        *target = nullptr;
        // Of the properties only the pixel format is looked at; null properties or an unknown
        // format are accepted, and the layer is 32-bit in each case.
        if (properties && properties->pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM &&
            properties->pixelFormat.format != DXGI_FORMAT_UNKNOWN)
            return E_INVALIDARG;
        *target = new TRenderTarget;
        return S_OK;
    }
};

}  // namespace
}  // namespace vlx::platform::d2d

bool IsEqualGUID(const GUID_OLE& a, const GUID_OLE& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE, const GUID_OLE& riid, const D2D1_FACTORY_OPTIONS*, void** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    // Only the factory's own interface is served; for other identifiers the caller's pointer has
    // already been set to null.
    if (!IsEqualGUID(riid, IID_ID2D1Factory)) return E_NOINTERFACE;
    *factory = static_cast<ID2D1Factory*>(new vlx::platform::d2d::TFactory);
    return S_OK;
}

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE, const GUID_OLE&, IUnknown** factory) {
    if (factory) *factory = nullptr;
    return E_NOTIMPL;
}
