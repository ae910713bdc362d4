/*
 * Turns the file picked in an open or save dialog into a laid-out document that the dialog can
 * measure and paint. OpenFilePreview opens the file in a hidden document, sets the page sizes its
 * mode needs, lays it out and hands it to a TFilePreviewDocument, which owns it from then on. The
 * properties mode instead writes the file's details as RTF and opens that text as a second
 * document. Page sizes must be set before LayOut, and LayOut must finish before the wrapper is
 * built, since the wrapper measures the pages once in its constructor.
 */
#include "ui/shell/file_preview.h"

#include <algorithm>
#include <cstdio>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/section.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/date_time.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/colour_manager.h"
#include "platform/gdi/gdi_api.h"
#include "ui/docwindow/templates.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

constexpr int32_t kContinuousPageHeight = 31680;  // 22 inches, the largest page
constexpr int32_t kPageGap = 8;                   // between pages in the page layout

// A paragraph of the properties list: label in bold navy, a tab, the value
// or "(None)" in silver.
void AddPropertyLine(std::string& rtf, const char* label, const std::u16string& value) {
    rtf += "{\\b\\cf1 ";
    rtf += label;
    rtf += "}\\tab ";
    if (value.empty()) {
        rtf += "{\\cf2 (None)}";
    } else {
        // Backslashes and braces would be read as RTF syntax, so they get a backslash in front.
        // Characters from 0x80 up are written as a signed 16-bit number with "?" as the fallback:
        // U+20AC becomes 8364 and U+FF21 becomes 65313 - 65536 = -223. Control characters below
        // 0x20 are dropped, so a line break inside a value cannot disturb the list.
        for (const char16_t c : value) {
            if (c == u'\\' || c == u'{' || c == u'}') {
                rtf += '\\';
                rtf += char(c);
            } else if (c >= 0x20 && c < 0x80) {
                rtf += char(c);
            } else if (c >= 0x20) {
                rtf += "\\u" + std::to_string(int16_t(c)) + "?";
            }
        }
    }
    rtf += "\\par\n";
}

std::u16string DateText(TDateTime t) {
    const SYSTEMTIME s = DateTimeToSystemTime(t);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute);
    return Utf8ToUtf16(text);
}

// The RTF of the properties list of an opened document.
std::string PropertiesRtf(const TDoc& doc, int32_t format) {
    // The colour table begins with an empty entry, which is colour 0, so cf1 is the navy of the
    // labels and cf2 the silver of "(None)". The tab stop at 1700 twips lines up the values, and
    // fs18 means 9 points.
    std::string rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "{\\colortbl;\\red0\\green0\\blue128;\\red192\\green192\\blue192;}\\pard\\tx1700\\fs18\n";
    const TDocProps& p = doc.Props;
    // For a plain text file only the creation time is listed.
    const bool text = format == kFormatTxt;
    if (!text) {
        AddPropertyLine(rtf, "Title:", p.Title);
        AddPropertyLine(rtf, "Subject:", p.Subject);
        AddPropertyLine(rtf, "Author:", p.Author);
        AddPropertyLine(rtf, "Manager:", p.Manager);
        AddPropertyLine(rtf, "Company:", p.Company);
        AddPropertyLine(rtf, "Category:", p.Category);
        AddPropertyLine(rtf, "Keywords:", p.Keywords);
        AddPropertyLine(rtf, "Comment:", p.Comments);
    }
    // A zero time means none is known and shows as "(None)", whereas the modification lines below
    // are left out altogether when they have nothing to add.
    AddPropertyLine(rtf, "Created on:", p.CreationTime != 0 ? DateText(p.CreationTime) : u"");
    if (!text && p.ModificationTime != 0 && p.ModificationTime != p.CreationTime) {
        AddPropertyLine(rtf, "Last modified on:", DateText(p.ModificationTime));
        if (!p.LastSavedBy.empty()) AddPropertyLine(rtf, "Last modified by:", p.LastSavedBy);
    }
    if (!text && doc.FileInfo.Version > 0)
        AddPropertyLine(rtf, "Revision number:", Utf8ToUtf16(std::to_string(doc.FileInfo.Version)));
    rtf += "}";
    return rtf;
}

// The flags have to be set before Open, which runs with them. On failure the hidden document is
// freed with its pointer and the caller gets null.
std::unique_ptr<TDoc> OpenAsPreview(TDocOpeningOptions& options) {
    auto doc = CreateHiddenDoc();
    doc->OpenOptions.PreviewDocument = 1;
    doc->OpenOptions.NoFormatQuestion = 1;
    doc->OpenOptions.NoCopyQuestion = 1;
    doc->OpenOptions.SuppressOpenError = 1;
    doc->OpenOptions.ReadOnlyRequested = 1;
    if (!Open(*doc, options)) return nullptr;
    return doc;
}

// Every section a page as wide as the view and 22 inches high, with
// margins of `margin` pixels: the document reads as one column.
void MakeContinuous(TDoc& doc, int32_t width, int32_t margin) {
    const int32_t dpi = std::max(1, ScreenPixelsPerInch());
    // Pixels become twips at 1440 to the inch: 480 pixels at 96 dpi give 7200. The product is
    // taken in 64 bits so that a large width cannot overflow, and the clamp keeps the result
    // within the permitted page sizes.
    const int32_t widthTwips =
            std::clamp(int32_t(int64_t(std::max(width, 1)) * 1440 / dpi), kMinPageSize, kMaxPageSize);
    const int32_t marginTwips = int32_t(int64_t(margin) * 1440 / dpi);
    for (int32_t i = 0; i < doc.Sections.Count; ++i) {
        TSection* section = doc.Sections.Item(i);
        TPageParams params = section->PageParams;
        params[kPageWidth] = widthTwips;
        params[kPageHeight] = kContinuousPageHeight;
        for (int32_t m : {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom}) params[m] = marginTwips;
        params[kHeaderDistance] = 0;
        params[kFooterDistance] = 0;
        section->SetPageParams(params);
    }
}

// The readable preview's zoom: at most 100, and at most the view's width
// over the widest section's page width.
int32_t ReadableZoom(const TDoc& doc, int32_t viewWidth) {
    const int32_t dpi = std::max(1, ScreenPixelsPerInch());
    int32_t zoom = 100;
    for (int32_t i = 0; i < doc.Sections.Count; ++i) {
        // A page 12240 twips wide is 816 pixels at 96 dpi; in a view of 400 pixels it asks for
        // 40000 / 816, rounded to 49. The smallest such value over the sections wins, but never
        // less than 10.
        const int32_t pagePixels = std::max(1, MulDiv(doc.Sections.Item(i)->PageParams[kPageWidth], dpi, 1440));
        zoom = std::min(zoom, MulDiv(viewWidth, 100, pagePixels));
    }
    return std::clamp(zoom, 10, 100);
}

// Owns a laid-out document and paints it as one tall picture, its pages stacked from top to
// bottom. Page tops and the total size are computed once, so the document must not be laid out
// again afterwards.
class TFilePreviewDocument final : public TPreviewDocument {
public:
    TFilePreviewDocument(std::unique_ptr<TDoc> doc, bool pages) : Doc(std::move(doc)), Pages(pages) {
        // With pages shown, a gap precedes the first page and follows each one: two pages 500
        // pixels high get tops 8 and 516 and a total height of 1024. Without them the pages join
        // seamlessly at 0 and 500.
        int32_t y = Pages ? kPageGap : 0;
        for (int32_t i = 0; i < Doc->PageCount(); ++i) {
            const TRect& b = Doc->PageAt(i)->DeviceBounds;
            Tops.push_back(y);
            y += b.Height() + (Pages ? kPageGap : 0);
            width = std::max(width, b.Width() + (Pages ? 2 * kPageGap : 0));
        }
        height = y;
    }
    int32_t Width() override { return width; }
    int32_t Height() override { return height; }
    void Paint(HDC dc, int32_t x, int32_t y, const RECT& area) override {
        HBRUSH desk = CreateSolidBrush(PaletteColor(Pages ? kPalInterpageSpace : kPalPageBackground));
        FillRect(dc, &area, desk);
        DeleteObject(desk);
        for (int32_t i = 0; i < Doc->PageCount(); ++i) {
            const TRect& b = Doc->PageAt(i)->DeviceBounds;
            const int32_t left = x + (Pages ? kPageGap : 0), top = y + Tops[size_t(i)];
            // Tops never decrease, so the first page below the area ends the loop; pages above or
            // beside it are merely skipped.
            if (top >= area.bottom) break;
            if (top + b.Height() <= area.top || left >= area.right || left + b.Width() <= area.left) continue;
            if (Pages) {
                // The border lies one pixel outside the page, within the gap, so painting the page
                // does not cover it.
                RECT frame{left - 1, top - 1, left + b.Width() + 1, top + b.Height() + 1};
                HBRUSH border = CreateSolidBrush(PaletteColor(kPalPageBorder));
                FrameRect(dc, &frame, border);
                DeleteObject(border);
            }
            Doc->PaintPage(i, dc, left, top, nullptr, true);
        }
    }

    std::unique_ptr<TDoc> Doc;

private:
    bool Pages;
    std::vector<int32_t> Tops;
    int32_t width = 0, height = 0;
};

// Lays the document out at the zoom on this screen.
void LayOut(TDoc& doc, int32_t zoom) {
    doc.Zoom = std::clamp(zoom, 10, 100);
    doc.LayoutZoom = doc.Zoom;
    // The zoom enters the layout through the resolution: at 96 dpi and zoom 50 the document is
    // laid out at 48 dots per inch.
    doc.ResX = doc.ResY = std::max(1, MulDiv(ScreenPixelsPerInch(), doc.Zoom, 100));
    doc.UpdateUnits();
    doc.PaginateToEnd();
    for (int32_t i = 0; i < doc.PageCount(); ++i) doc.PageAt(i)->UpdateDeviceRects();
}

}  // namespace

std::unique_ptr<TPreviewDocument> OpenFilePreview(const TPreviewRequest& request) {
    if (request.Mode == kPreviewOff) return nullptr;
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.FileName = request.FileName;
    if (request.SaveDialog) {
        const int32_t format = FormatFromSaveFilterIndex(request.FilterIndex);
        // A save filter that maps to no format leaves the format to be detected from the file.
        options.Format = format >= 0 ? format : kFormatDetect;
    } else {
        options.Format = FormatOfOpenFilter(request.FilterIndex);
    }
    std::unique_ptr<TDoc> doc = OpenAsPreview(options);
    if (!doc) return nullptr;
    const int32_t width = std::max(request.Width - 20, 1);
    switch (request.Mode) {
        case kPreviewReadable: {
            // A section whose page is wider than the view is shown smaller,
            // so that its lines hold what they hold on paper; the document
            // has one zoom, the smallest any of its sections asks for.
            const int32_t zoom = ReadableZoom(*doc, width);
            // The column is widened by the inverse of the zoom so that it fills the view again
            // once scaled: 400 pixels at zoom 49 become 816, and 816 at 49 percent is about 400.
            MakeContinuous(*doc, MulDiv(width, 100, zoom), 0);
            LayOut(*doc, zoom);
            return std::make_unique<TFilePreviewDocument>(std::move(doc), false);
        }
        case kPreviewPageLayout: {
            // Whole pages across: the zoom of the first page's width.
            const TPageParams& page = doc->FirstSection()->PageParams;
            // Example: a view 424 pixels wide leaves 408 between the two gaps, so a first page of
            // 816 pixels is shown at zoom 50.
            const int32_t pagePixels = std::max(1, MulDiv(page[kPageWidth], ScreenPixelsPerInch(), 1440));
            LayOut(*doc,
                   request.FullSize
                           ? 100
                           : std::clamp(MulDiv(std::max(request.Width - 2 * kPageGap, 1), 100, pagePixels), 10, 100));
            return std::make_unique<TFilePreviewDocument>(std::move(doc), true);
        }
        case kPreviewProperties: {
            const std::string rtf = PropertiesRtf(*doc, doc->Format);
            // The list text holds all that is needed from the file, so its document is freed
            // before the second one is opened.
            doc.reset();
            TDocOpeningOptions list;
            list.Source = kSourceMemory;
            list.Format = kFormatRtf;
            // Data points into rtf without copying it, so the string must stay alive and unchanged
            // while OpenAsPreview reads it.
            list.Data = reinterpret_cast<const uint8_t*>(rtf.data());
            list.Size = int32_t(rtf.size());
            std::unique_ptr<TDoc> properties = OpenAsPreview(list);
            if (!properties) return nullptr;
            MakeContinuous(*properties, std::max(width - 6, 1), 7);
            LayOut(*properties, 100);
            return std::make_unique<TFilePreviewDocument>(std::move(properties), false);
        }
        default: return nullptr;
    }
}

void InstallFilePreview() { OpenPreviewDocument = OpenFilePreview; }

// Returns null for a preview of another class. The preview keeps ownership, so the pointer is
// valid only as long as the preview is.
TDoc* PreviewedDocument(TPreviewDocument& preview) {
    auto* file = dynamic_cast<TFilePreviewDocument*>(&preview);
    return file ? file->Doc.get() : nullptr;
}

}  // namespace vlx
