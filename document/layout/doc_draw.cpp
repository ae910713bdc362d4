// How the document draws: pictures into the target the document paints
// for, and whether text goes through DirectWrite.

#include "document/document.h"
#include "document/layout/shape.h"
#include "foundation/settings.h"
#include "graphics/pictures/svg_image.h"

namespace vlx {

namespace {

// The text rendering settings ("TxtRender") that draw text with DirectWrite.
constexpr int32_t kTextRenderDirectWrite = 3;
constexpr int32_t kTextRenderDirectWriteNatural = 4;

}  // namespace

void TDoc::DrawGraphic(TDocGraphic& graphic, HDC dc, const TRect& rect, uint32_t flags) {
    // A document written as PDF hands its pictures to the PDF writer; no
    // writer exists yet, so every picture is drawn into the device context.
    graphic.Draw(dc, rect, flags);
}

bool TDoc::UsesDirectWrite() const {
    // DirectWrite needs Direct2D and its own factory; DWriteFactory stays
    // none while the system has no DirectWrite.
    const int32_t render = GeneralOptions.TxtRender;
    return D2DFactory && DWriteFactory &&
           (render == kTextRenderDirectWrite || render == kTextRenderDirectWriteNatural) && !PdfTarget &&
           !PaintsDirectly();
}

}  // namespace vlx
