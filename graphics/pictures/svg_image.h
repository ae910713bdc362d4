#pragma once
// SVG pictures. The program keeps the SVG text and hands it to the system's
// Direct2D SVG renderer, which draws through a render target bound to a
// device context; where that is missing, the picture shows a message in its
// place. Also the process-wide Direct2D objects that line painting shares.

#include <cstdint>
#include <vector>

#include "graphics/pictures/graphics.h"
#include "platform/d2d/d2d.h"

namespace vlx {

class TPNGImage;
class TCustomMemoryStream;
class TStreamAdapter;

// Made once at start-up by InitDirect2D; each may be none. DirectWrite is
// absent here, so its objects stay none while SVG drawing works.
extern ID2D1Factory* D2DFactory;
extern IUnknown* DWriteFactory;
extern IUnknown* D2DGdiInterop;
extern ID2D1DCRenderTarget* D2DRenderTarget;
extern ID2D1SolidColorBrush* D2DTextBrush;
extern IUnknown* D2DTypography;
extern ID2D1DeviceContext5* D2DContext5;
extern int32_t D2DTextEnabled;

void InitDirect2D();
void ShutdownDirect2D();
D2D1_COLOR_F ColorToD2D(COLORREF color);

class TSVGImage final : public TGraphic {
public:
    ~TSVGImage() override;

    TGraphic* NewInstance() const override { return new TSVGImage; }
    void Assign(TPersistent* source) override;
    // Another SVG image takes this one; a bitmap becomes 24-bit at the natural
    // size with this image drawn into it.
    void AssignTo(TPersistent* dest) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override { return SvgData.empty(); }
    int32_t GetHeight() override;
    int32_t GetWidth() override;
    void LoadFromStream(TStream& stream) override;
    // Writes nothing: SVG pictures are saved from their data file.
    void SaveToStream(TStream&) override {}

    void Clear();
    void Parse();

    // Renderings, made once and kept (the image owns them).
    TPNGImage* PngImage();
    TPNGImage* PngImageSized(int32_t width, int32_t height);
    TMemoryStream* PngStream();
    TMemoryStream* CompressedData();

    std::vector<uint8_t> SvgData;
    bool Parsed = false;
    ID2D1SvgDocument* SvgDocument = nullptr;
    int32_t SvgWidth = 0;
    int32_t SvgHeight = 0;

private:
    void DropCaches();

    TCustomMemoryStream* Stream_ = nullptr;
    TStreamAdapter* Adapter_ = nullptr;
    TMemoryStream* Compressed_ = nullptr;
    TMemoryStream* PngStream_ = nullptr;
    TPNGImage* Png_ = nullptr;
    TPNGImage* PngSized_ = nullptr;
};

}  // namespace vlx
