/*
 * Checks the Direct2D layer through its COM interfaces, from creating a factory to reading back
 * pixels drawn from SVG text. A small fixture opens the factory, a DC render target and the device
 * context queried from that target, and releases them in reverse order. SVG text reaches the
 * parser through an in-memory stream that lives only for the parse call. The test that asked for a
 * document owns it and releases it before the fixture goes. Drawing goes through the context but
 * lands in whatever DC the target is bound to, between BeginDraw and EndDraw.
 */
#include "platform/d2d/d2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A read-only COM stream over a string.
class TTextStream final : public IStream {
public:
    explicit TTextStream(std::string text) : Text_(std::move(text)) {}
    HRESULT QueryInterface(const GUID_OLE&, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++Refs_; }
    // Never deletes: the stream is a local variable, so the count is bookkeeping and reaching zero
    // frees nothing.
    ULONG Release() override { return --Refs_; }
    // Pos_ never passes the end, so the subtraction cannot wrap. With 10 bytes of text, a read of
    // 8 gives 8 and S_OK, the next gives 2 and S_FALSE, later ones 0 and S_FALSE.
    HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
        const size_t n = std::min<size_t>(cb, Text_.size() - Pos_);
        std::memcpy(pv, Text_.data() + Pos_, n);
        Pos_ += n;
        if (read) *read = ULONG(n);
        return n < cb ? S_FALSE : S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULONGLONG) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::string Text_;
    size_t Pos_ = 0;
    ULONG Refs_ = 1;
};

struct TD2D {
    ID2D1Factory* Factory = nullptr;
    ID2D1DCRenderTarget* Target = nullptr;
    ID2D1DeviceContext5* Context = nullptr;

    TD2D() {
        void* f = nullptr;
        EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &f), S_OK);
        Factory = static_cast<ID2D1Factory*>(f);
        const D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                              {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                              0,
                                              0,
                                              D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
                                              D2D1_FEATURE_LEVEL_DEFAULT};
        EXPECT_EQ(Factory->CreateDCRenderTarget(&p, &Target), S_OK);
        void* c = nullptr;
        // The query adds a reference of its own, so the destructor releases both Context and
        // Target.
        EXPECT_EQ(Target->QueryInterface(IID_ID2D1DeviceContext5, &c), S_OK);
        Context = static_cast<ID2D1DeviceContext5*>(c);
    }
    ~TD2D() {
        Context->Release();
        Target->Release();
        Factory->Release();
    }

    // The result code is dropped: a null document stands for failure. The stream dies on return,
    // so the document must have read all it needs by then.
    ID2D1SvgDocument* Parse(const std::string& text) {
        TTextStream stream(text);
        ID2D1SvgDocument* document = nullptr;
        Context->CreateSvgDocument(&stream, D2D1_SIZE_F{100, 100}, &document);
        return document;
    }
};

TEST(Direct2DLayer, FactoriesAndInterfaces) {
    // Starts as a non-null value so that the null check below proves the failing call cleared it.
    IUnknown* write = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, &write), E_NOTIMPL);
    EXPECT_EQ(write, nullptr);
    void* wrong = nullptr;
    EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_IDWriteFactory, nullptr, &wrong), E_NOINTERFACE);
    TD2D d2d;
    // No BeginDraw came before, so ending the drawing has to fail.
    EXPECT_EQ(d2d.Target->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);
    ID2D1SolidColorBrush* brush = nullptr;
    ASSERT_EQ(d2d.Target->CreateSolidColorBrush(D2D1_COLOR_F{1, 0, 0, 1}, &brush), S_OK);
    EXPECT_FLOAT_EQ(brush->GetColor().r, 1.0f);
    brush->Release();
}

TEST(Direct2DLayer, SvgDocumentsAndTheirRootSize) {
    TD2D d2d;
    EXPECT_EQ(d2d.Parse("not svg at all <"), nullptr);
    EXPECT_EQ(d2d.Parse(""), nullptr);
    ID2D1SvgDocument* doc = d2d.Parse(R"(<svg xmlns="http://www.w3.org/2000/svg" width="2cm" height="50%"/>)");
    ASSERT_NE(doc, nullptr);
    ID2D1SvgElement* root = nullptr;
    doc->GetRoot(&root);
    ASSERT_NE(root, nullptr);
    float w = 0, h = 0;
    EXPECT_TRUE(root->IsAttributeSpecified(u"width", nullptr));
    EXPECT_EQ(root->GetAttributeValue(u"width", D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT, &w, sizeof(w)), S_OK);
    // At 96 pixels per inch and 2.54 cm per inch, 2cm is about 75.59.
    EXPECT_NEAR(w, 2 * 96 / 2.54, 0.01);
    EXPECT_EQ(root->GetAttributeValue(u"height", D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT, &h, sizeof(h)), S_OK);
    EXPECT_FLOAT_EQ(h, 50);
    EXPECT_FALSE(root->IsAttributeSpecified(u"viewBox", nullptr));
    root->Release();
    doc->Release();
}

TEST(Direct2DLayer, DrawingIntoABoundDC) {
    TD2D d2d;
    ID2D1SvgDocument* doc = d2d.Parse(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                      R"(<rect width="5" height="10" fill="#00ff00"/></svg>)");
    ASSERT_NE(doc, nullptr);
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down; the bitmap is 40 by 20 pixels.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    // The old bitmap is kept because ours has to be deselected before it can be deleted.
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 40, 20, WHITENESS);
    // Drawn scaled by 2 into (10, 0) - (30, 20).
    const D2D1_MATRIX_3X2_F scale{2, 0, 0, 2, 0, 0};
    d2d.Target->SetTransform(&scale);
    const RECT r{10, 0, 30, 20};
    ASSERT_EQ(d2d.Target->BindDC(dc, &r), S_OK);
    d2d.Context->DrawSvgDocument(doc);  // outside BeginDraw: nothing
    EXPECT_EQ(GetPixel(dc, 12, 10), RGB(255, 255, 255));
    d2d.Target->BeginDraw();
    d2d.Context->DrawSvgDocument(doc);
    EXPECT_EQ(d2d.Target->EndDraw(nullptr, nullptr), S_OK);
    // The 5 by 10 green rectangle doubles to 10 by 20 and starts at the bound left edge, so it
    // covers x 10 to 19 and y 0 to 19. Pixel 21 is inside the bound area but right of the
    // rectangle, and pixel 5 is outside the bound area; both keep the white background.
    EXPECT_EQ(GetPixel(dc, 12, 10), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 19, 19), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 21, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    doc->Release();
}

}  // namespace
