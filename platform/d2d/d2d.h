#pragma once
// Direct2D, as far as SVG pictures use it: a factory, a render target bound
// to a GDI device context, its device-context interface for SVG documents,
// and SVG documents with the root element's attributes. SVG text is drawn by
// librsvg onto Cairo. An SVG document is read from its stream alone: it has
// no base address, so it can never load other files; pictures it embeds as
// data addresses still show.
//
// DirectWrite does not exist here: DWriteCreateFactory reports it absent.
//
// Interfaces follow COM rules: they start with one reference and free
// themselves when Release brings the count to 0.

#include "platform/gdi/gdi.h"
#include "platform/ole/istream.h"

using UINT32 = uint32_t;

enum D2D1_FACTORY_TYPE : UINT32 { D2D1_FACTORY_TYPE_SINGLE_THREADED = 0, D2D1_FACTORY_TYPE_MULTI_THREADED = 1 };
enum DWRITE_FACTORY_TYPE : UINT32 { DWRITE_FACTORY_TYPE_SHARED = 0, DWRITE_FACTORY_TYPE_ISOLATED = 1 };
enum D2D1_RENDER_TARGET_TYPE : UINT32 { D2D1_RENDER_TARGET_TYPE_DEFAULT = 0 };
enum D2D1_RENDER_TARGET_USAGE : UINT32 {
    D2D1_RENDER_TARGET_USAGE_NONE = 0,
    D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2
};
enum D2D1_FEATURE_LEVEL : UINT32 { D2D1_FEATURE_LEVEL_DEFAULT = 0 };
enum D2D1_ALPHA_MODE : UINT32 { D2D1_ALPHA_MODE_UNKNOWN = 0, D2D1_ALPHA_MODE_PREMULTIPLIED = 1 };
enum DXGI_FORMAT : UINT32 { DXGI_FORMAT_UNKNOWN = 0, DXGI_FORMAT_B8G8R8A8_UNORM = 87 };
enum D2D1_SVG_ATTRIBUTE_POD_TYPE : UINT32 { D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT = 0 };

struct D2D1_FACTORY_OPTIONS {
    UINT32 debugLevel;
};

struct D2D1_PIXEL_FORMAT {
    DXGI_FORMAT format;
    D2D1_ALPHA_MODE alphaMode;
};

struct D2D1_RENDER_TARGET_PROPERTIES {
    D2D1_RENDER_TARGET_TYPE type;
    D2D1_PIXEL_FORMAT pixelFormat;
    FLOAT dpiX;
    FLOAT dpiY;
    D2D1_RENDER_TARGET_USAGE usage;
    D2D1_FEATURE_LEVEL minLevel;
};

struct D2D1_SIZE_F {
    FLOAT width;
    FLOAT height;
};

struct D2D1_COLOR_F {
    FLOAT r;
    FLOAT g;
    FLOAT b;
    FLOAT a;
};

// x' = x _11 + y _21 + _31, y' = x _12 + y _22 + _32.
struct D2D1_MATRIX_3X2_F {
    FLOAT _11, _12;
    FLOAT _21, _22;
    FLOAT _31, _32;
};

using D2D1_TAG = uint64_t;

inline constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001);
inline constexpr HRESULT D2DERR_NOT_INITIALIZED = static_cast<HRESULT>(0x88990002);

// {06152247-6F50-465A-9245-118BFD3B6007}
inline constexpr GUID_OLE IID_ID2D1Factory = {
        0x06152247, 0x6F50, 0x465A, {0x92, 0x45, 0x11, 0x8B, 0xFD, 0x3B, 0x60, 0x07}};
// {B859EE5A-D838-4B5B-A2E8-1ADC7D93DB48}
inline constexpr GUID_OLE IID_IDWriteFactory = {
        0xB859EE5A, 0xD838, 0x4B5B, {0xA2, 0xE8, 0x1A, 0xDC, 0x7D, 0x93, 0xDB, 0x48}};
// {7836D248-68CC-4DF6-B9E8-DE991BF62EB7}
inline constexpr GUID_OLE IID_ID2D1DeviceContext5 = {
        0x7836D248, 0x68CC, 0x4DF6, {0xB9, 0xE8, 0xDE, 0x99, 0x1B, 0xF6, 0x2E, 0xB7}};
// {1C51BC64-DE61-46FD-9899-63A5D8F03950}
inline constexpr GUID_OLE IID_ID2D1DCRenderTarget = {
        0x1C51BC64, 0xDE61, 0x46FD, {0x98, 0x99, 0x63, 0xA5, 0xD8, 0xF0, 0x39, 0x50}};

bool IsEqualGUID(const GUID_OLE& a, const GUID_OLE& b);

class ID2D1SolidColorBrush : public IUnknown {
public:
    virtual void SetColor(const D2D1_COLOR_F* color) = 0;
    virtual D2D1_COLOR_F GetColor() const = 0;
};

class ID2D1SvgElement : public IUnknown {
public:
    // "width" and "height" of the root element.
    virtual BOOL IsAttributeSpecified(LPCWSTR name, BOOL* inherited) = 0;
    // A length in pixels (absolute units at 96 per inch; a percentage of the
    // viewport).
    virtual HRESULT GetAttributeValue(LPCWSTR name, D2D1_SVG_ATTRIBUTE_POD_TYPE type, void* value,
                                      UINT32 valueSizeInBytes) = 0;
};

class ID2D1SvgDocument : public IUnknown {
public:
    virtual void GetRoot(ID2D1SvgElement** root) = 0;
    virtual D2D1_SIZE_F GetViewportSize() const = 0;
};

class ID2D1DCRenderTarget : public IUnknown {
public:
    virtual void SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
    virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) const = 0;
    virtual HRESULT BindDC(HDC hdc, const RECT* subRect) = 0;
    virtual void BeginDraw() = 0;
    virtual HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
    virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush) = 0;
};

// Reached from the render target through QueryInterface.
class ID2D1DeviceContext5 : public IUnknown {
public:
    // Reads the whole stream (at most 64 MB) and parses it; E_FAIL for data
    // that is not SVG.
    virtual HRESULT CreateSvgDocument(IStream* stream, D2D1_SIZE_F viewportSize, ID2D1SvgDocument** document) = 0;
    // Draws into the bound rectangle: the document at its own size (its
    // width and height, else the viewport) under the current transform.
    virtual void DrawSvgDocument(ID2D1SvgDocument* document) = 0;
};

class ID2D1Factory : public IUnknown {
public:
    virtual HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                         ID2D1DCRenderTarget** target) = 0;
};

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE type, const GUID_OLE& riid, const D2D1_FACTORY_OPTIONS* options,
                          void** factory);
// Always E_NOTIMPL with no factory: DirectWrite is absent.
HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, const GUID_OLE& iid, IUnknown** factory);
