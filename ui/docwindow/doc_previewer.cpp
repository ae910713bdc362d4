/*
 * Loads a file into a windowed document of its own and paints it into a caller's bitmap. Open must
 * succeed before Render does anything, since Render returns at once while OpenCount is 0; Close
 * drops the document, and both the destructor and a second Open go through it. OpenCount only
 * takes the values 0 and 1 here.
 */
#include "ui/docwindow/doc_previewer.h"

#include <algorithm>

#include "document/document.h"
#include "document/state_flags.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "graphics/canvas.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"

namespace vlx {

std::function<void()> SaveStatusMessageHook;
std::function<void()> RestoreStatusMessageHook;

// Doubles from 1, so the result is a power of two. Each pass tests the next side before taking it:
// from 512 it checks 1024 and 1024 * 1024 * 4 = 4194304 bytes. The 64-bit casts keep that product
// from overflowing.
int32_t MaxPreviewSide() {
    // 32-bit pixels: a square of this side stays within the painting
    // layer's byte limit as well as its side limit.
    int32_t side = 1;
    while (int64_t(side) * 2 <= platform::gdi::kMaxBitmapDimension &&
           int64_t(side) * 2 * int64_t(side) * 2 * 4 <= platform::gdi::kMaxBitmapBytes)
        side *= 2;
    return side;
}

TDocPreviewer::~TDocPreviewer() { Close(); }

bool TDocPreviewer::Open(std::u16string_view fileName, int32_t format) {
    if (OpenCount) Close();
    Doc = CreateWindowedDoc();
    if (!Doc) return false;
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.Format = format;
    options.FileName = std::u16string(fileName);
    Doc->PushState(kStateFilePreview);
    Doc->PushState(kStatePreviewerOpening);
    if (SaveStatusMessageHook) SaveStatusMessageHook();
    bool opened = false;
    // Swallowing every exception turns it into a failed open, so the restore hook below still runs
    // and the document is released.
    try {
        opened = vlx::Open(*Doc, options) != 0;
    } catch (...) {
        opened = false;
    }
    if (RestoreStatusMessageHook) RestoreStatusMessageHook();
    if (opened)
        OpenCount = 1;
    else
        Doc.reset();
    return OpenCount != 0;
}

void TDocPreviewer::Render(TBitmap& bitmap, bool fit) {
    if (!OpenCount || !Doc) return;
    TDoc& doc = *Doc;
    auto* form = dynamic_cast<TDocForm*>(doc.Form);
    if (!form) return;
    // Without fit the bitmap is resized to the larger of the screen and the first page at 100 %
    // plus the gap, each side capped separately; with fit the caller's size stands.
    if (!fit) {
        TSection* section = doc.PageSectionOfPar(0);
        const int32_t gap = form->PageGap();
        int64_t pageWidth = 0, pageHeight = 0;
        if (section) {
            pageWidth = doc.ScaledTwipsToPixelsX(section->PageParams[kPageWidth], 100);
            pageHeight = doc.ScaledTwipsToPixelsY(section->PageParams[kPageHeight], 100);
        }
        const int64_t limit = MaxPreviewSide();
        const int64_t width = std::max<int64_t>(GetSystemMetrics(SM_CXSCREEN), pageWidth + gap);
        const int64_t height = std::max<int64_t>(GetSystemMetrics(SM_CYSCREEN), pageHeight + gap);
        bitmap.SetSize(int32_t(std::clamp<int64_t>(width, 1, limit)), int32_t(std::clamp<int64_t>(height, 1, limit)));
    }
    const int32_t width = bitmap.GetWidth(), height = bitmap.GetHeight();
    if (width <= 0 || height <= 0) return;
    TStateFlag noCaret(doc, kStateCaretRefresh, false);
    form->SetViewSize(width, height);
    TStateFlag keepView(doc, kStateKeepViewRect);
    int32_t zoom = 100;
    doc.SetZoomMode(fit ? kZoomTextWidth : kZoomPercent);
    // The fitted zoom is held to 10..500 %, so 620 becomes 500. The page arrangement below comes
    // after the zoom is set.
    if (fit) zoom = std::clamp(doc.FittedZoom(), 10, 500);
    doc.SetZoom(zoom);
    doc.ArrangePages();
    TStateFlag fields(doc, kStatePageFieldUpdates);
    TStateFlag preview(doc, kStatePreviewRender);
    TStateFlag offScreen(doc, kStateOffScreen);
    HDC dc = bitmap.GetCanvas()->GetHandle();
    SetHalftoneStretchMode(dc);
    SetBkMode(dc, TRANSPARENT);
    doc.Paint(dc, nullptr);
}

void TDocPreviewer::Close() {
    if (!OpenCount) {
        Doc.reset();
        return;
    }
    Doc.reset();
    OpenCount = 0;
}

}  // namespace vlx
