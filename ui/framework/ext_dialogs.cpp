// The open and save dialogs with a preview and a folder history. The
// dialog's own controls live in the child dialog of the system's file
// dialog (its template has the placeholder 1119 for the standard controls):
// the preview panel right of the placeholder, the folder combo below it.

#include "ui/framework/ext_dialogs.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/graphics.h"
#include "platform/dialogs/commdlg_defs.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/dialog_api.h"
#include "platform/user/user_api.h"
#include "ui/framework/forms.h"

namespace vlx {

namespace {

constexpr int kPlaceholderId = 1119;
// The file name box, looked up in the parent of DialogWindow, since the system's own controls live
// in that outer window. DoShow aligns to it, and the folder combo reads and writes its text.
constexpr int kFileNameEdit = 1152;
constexpr int kTypeLabel = 1090;
// Longest typed name kept while a folder is chosen. The buffer that reads it has one element more,
// for the terminating null.
constexpr size_t kMaxTypedName = 260;

// The pictures the picture preview opens: the size is checked before
// pixels are allocated.
struct TPreviewPictureBound {
    // The initialiser copies the shared limit before the constructor body lowers it, and the
    // destructor puts it back, also when loading throws. Taking the minimum means a limit that is
    // already stricter is never raised.
    int64_t Before = MaxPicturePixels;
    TPreviewPictureBound() { MaxPicturePixels = std::min(MaxPicturePixels, kMaxPreviewPicturePixels); }
    ~TPreviewPictureBound() { MaxPicturePixels = Before; }
};

// True for regular files only, so a folder counts as missing. The error code overload makes a
// failed query return false instead of throwing.
bool FileExists(const std::u16string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(name)), error);
}

// Gives a control's rectangle in the parent's client coordinates by mapping both corners from the
// screen. A missing control gives an empty rectangle at zero, which DoShow tests through
// edit.bottom.
RECT ChildRect(HWND control, HWND parent) {
    RECT r{0, 0, 0, 0};
    if (!control) return r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The picture fitted into w x h: its own size when it fits, else scaled
// down keeping its proportions, each side at least 2 pixels.
SIZE FittedSize(int32_t pw, int32_t ph, int32_t w, int32_t h) {
    // Pictures are never enlarged here. An 800 x 600 picture in 200 x 200 gets the factor
    // min(0.25, 0.33) = 0.25 and becomes 200 x 150. A 1000 x 1 picture in 100 x 100 would get a
    // height of 0, which the lower bound turns into 2.
    if (pw <= w && ph <= h) return SIZE{pw, ph};
    const double f = std::min(double(w) / std::max(pw, 1), double(h) / std::max(ph, 1));
    return SIZE{std::max(2, int32_t(pw * f)), std::max(2, int32_t(ph * f))};
}

}  // namespace

// One mode for the whole program, returned by reference so that ModeChanged can write it. A mode
// chosen in one dialog therefore holds for the next one until the program ends.
uint8_t& FilePreviewMode() {
    static uint8_t mode = kPreviewReadable;
    return mode;
}

// Opens the document for a preview request. While it is empty, documents have no preview. It may
// return null or throw: the panel treats both as no content.
std::function<std::unique_ptr<TPreviewDocument>(const TPreviewRequest&)> OpenPreviewDocument;
// Called with true before a panel preview is opened and with false afterwards, also when the
// opening failed. It may be left empty.
std::function<void(bool busy)> MainWindowBusyHook;

// ---------------------------------------------------------------- TFilePreviewPanel

TFilePreviewPanel::TFilePreviewPanel(TExOpenDialog* owner) : TPanel(nullptr), dialog(owner) {
    BevelOuter = bvNone;
    InnerPanel = new TPanel(this);
    InnerPanel->BevelInner = bvRaised;
    InnerPanel->BevelOuter = bvLowered;
    InnerPanel->SetParent(this);
    InnerPanel->SetAlign(alClient);
    PaintBox = new TPaintBox(InnerPanel);
    PaintBox->SetParent(InnerPanel);
    PaintBox->SetAlign(alClient);
    PaintBox->OnPaint = {static_cast<TNotifyMethod::TCode>(&TFilePreviewPanel::PaintPreview), this};
    PaintBox->OnClick = {static_cast<TNotifyMethod::TCode>(&TFilePreviewPanel::PaintBoxClick), this};
    PaintBox->OnDblClick = {static_cast<TNotifyMethod::TCode>(&TFilePreviewPanel::OpenFullPreview), this};
    ScrollBar = new TScrollBar95(InnerPanel);
    ScrollBar->SetKind(sbVertical);
    ScrollBar->SetParent(InnerPanel);
    ScrollBar->SetAlign(alRight);
    ScrollBar->OnChange = {static_cast<TNotifyMethod::TCode>(&TFilePreviewPanel::ScrollChanged), this};
    ModeCombo = new TComboBox(this);
    ModeCombo->SetStyle(csDropDownList);
    ModeCombo->SetParent(this);
    // The order matters: ModeChanged stores the item index as the preview mode, and Place selects
    // the item by the mode.
    for (const char* item : {"No preview", "Readable preview", "Page layout preview", "Document properties"})
        ModeCombo->Items->Add(item);
    ModeCombo->OnChange = {static_cast<TNotifyMethod::TCode>(&TFilePreviewPanel::ModeChanged), this};
    InfoLabel = new TLabel(this);
    InfoLabel->SetParent(this);
    ZoomButton = MakeGlyphButton(this, kFullPreviewGlyph);
    ZoomButton->Hint = "Preview";
    ZoomButton->SetParent(this);
    ZoomButton->OnClick = {static_cast<TNotifyMethod::TCode>(&TFilePreviewPanel::OpenFullPreview), this};
}

// Picture is a raw pointer owned by the panel. ShowFile and Forget replace or delete it under the
// same rule.
TFilePreviewPanel::~TFilePreviewPanel() {
    Document.reset();
    FullDocument.reset();
    delete Picture;
}

const TClassInfo& TFilePreviewPanel::ClassInfo() {
    static const TClassInfo info{"TFilePreviewPanel", &TPanel::ClassInfo(), {}};
    return info;
}

void TFilePreviewPanel::Place(const RECT& rect) {
    // The inner panel fills the panel and the paint box the inner panel
    // beside the scroll bar, by alignment, so that they follow every size.
    SetBoundsRect(rect);
    ModeCombo->SetBounds(2, 2, ScaleUI(140), ModeCombo->Height);
    // The mode is limited to 3, the index of the last of the four items.
    ModeCombo->SetItemIndex(std::min<int32_t>(FilePreviewMode(), 3));
    ModeCombo->SetVisible(!PictureMode);
    // Without the mode combo the label starts at the left edge; otherwise it starts just right of
    // the combo, whose width is the same scaled 140.
    InfoLabel->SetBounds(PictureMode ? 4 : ScaleUI(140) + 6, 6, InfoLabel->Width, InfoLabel->Height);
    const int32_t side = ScaleByDPIToParity(26, false);
    // Placed from the right edge by Width, so the panel's bounds must be set first.
    ZoomButton->SetBounds(Width - side - 2, 2, side, side);
    ScrollBar->SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), ScrollBar->Height);
    ModeCombo->BringToFront();
    InfoLabel->BringToFront();
    // From here on mode changes and previews are accepted. Before the first Place, ModeChanged and
    // PreviewTypedName do nothing, as the controls have no usable size yet.
    SetUp = true;
}

// The inner panel's client area less 2 pixels on each side. ShowFile uses it both for the size it
// requests and to notice that the panel was resized.
RECT TFilePreviewPanel::TargetRect() {
    RECT r = InnerPanel->GetClientRect();
    InflateRect(&r, -2, -2);
    return r;
}

// Drops the loaded content and the name that belongs to it. With HasContent false, the next
// ShowFile loads again even for the same file and size. The display itself is not updated until
// then.
void TFilePreviewPanel::Forget() {
    Document.reset();
    FullDocument.reset();
    delete Picture;
    Picture = nullptr;
    PreviewedName.clear();
    HasContent = false;
}

void TFilePreviewPanel::ModeChanged(TObject*) {
    if (!SetUp) return;
    const int32_t mode = ModeCombo->GetItemIndex();
    // No selection, or the mode already in force, needs no reload.
    if (mode < 0 || mode == FilePreviewMode()) return;
    // Without this, ShowFile would find the same name and rectangle, take the content as unchanged
    // and keep the document of the previous mode.
    HasContent = false;
    FilePreviewMode() = uint8_t(mode);
    ShowFile(PreviewedName);
    // The scroll bar gets the focus only in the modes that scroll pages, and only after ShowFile
    // has decided whether it is visible.
    if ((mode == kPreviewReadable || mode == kPreviewPageLayout) && ScrollBar->Visible && ScrollBar->CanFocus())
        ScrollBar->SetFocus();
}

// Loads the preview for a name unless it is already loaded for the same panel size, then lets
// ShowContent switch the controls. Loading errors end as a panel without content and are not
// passed to the caller.
void TFilePreviewPanel::ShowFile(const std::u16string& requested) {
    // A call that arrives while another is still loading is dropped, so the inner call cannot
    // replace the document or picture the outer one is working on.
    if (Busy) return;
    Busy = true;
    // Clears Busy on every way out, including an exception. Otherwise later calls would all return
    // at once.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{Busy};
    const RECT target = TargetRect();
    const uint8_t mode = FilePreviewMode();
    std::u16string name = requested;
    // The mode is not part of this comparison, which is why ModeChanged clears HasContent first. A
    // failed load leaves HasContent false, so the same name is tried again on the next call.
    const bool unchanged = name == PreviewedName && HasContent && EqualRect(&target, &LastRect);
    if (name.empty()) {
        HasContent = false;
    } else if ((mode != kPreviewOff || PictureMode) && !unchanged) {
        if (PictureMode) {
            // The old picture goes before the new one is loaded, so a failure cannot leave the
            // previous file's picture beside the new name.
            delete Picture;
            Picture = nullptr;
            HasContent = false;
            if (FileExists(name)) {
                auto* picture = new TPicture();
                try {
                    // Lives only inside the try block: the normal limit is back before the catch
                    // handler or the code after it runs.
                    TPreviewPictureBound bound;
                    picture->LoadFromFile(name);
                } catch (...) {
                    delete picture;
                    picture = nullptr;
                }
                // A file that loads but has no graphic or no extent is treated like one that
                // failed. Only a picture that passes becomes the panel's property.
                if (picture && picture->Graphic && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
                    Picture = picture;
                    HasContent = true;
                } else {
                    delete picture;
                }
            }
        } else {
            Document.reset();
            // The full-size document belongs to the previous file. OpenFullPreview reuses any that
            // is still there, so it must go together with the panel's document.
            FullDocument.reset();
            HasContent = false;
            // No preview for folders behind shortcuts and for patterns.
            std::u16string file = name;
            // The name box may hold a filter such as *.txt instead of a file.
            const bool pattern = name.find_first_of(u"*?") != std::u16string::npos;
            // A shortcut is previewed through its target. When the target is a folder, FileExists
            // rejects it below. PreviewedName still keeps the name of the shortcut.
            if (!pattern && IsShortcutFile(name)) file = ResolveShortcut(name);
            if (!pattern && FileExists(file) && OpenPreviewDocument) {
                TPreviewRequest request;
                request.FileName = file;
                // Without a dialog, the first filter is assumed.
                request.FilterIndex = dialog ? dialog->FilterIndex : 1;
                request.SaveDialog = dialog && dialog->IsSaveDialog();
                request.Mode = mode;
                // Room is left for the vertical scroll bar: a target 300 wide with a 17 pixel bar
                // asks for 283. A panel narrower than the bar gives 0, not a negative width.
                request.Width = std::max<int32_t>(0, target.right - target.left - GetSystemMetrics(SM_CXVSCROLL));
                request.Height = std::max<int32_t>(0, target.bottom - target.top);
                if (MainWindowBusyHook) MainWindowBusyHook(true);
                // The exception ends here so that the busy hook is called with false in either
                // case.
                try {
                    Document = OpenPreviewDocument(request);
                } catch (...) {
                    Document.reset();
                }
                if (MainWindowBusyHook) MainWindowBusyHook(false);
                HasContent = Document != nullptr;
                if (HasContent) {
                    // A new document starts at the top, with its full height as the scroll range.
                    // The page size is set in ShowContent.
                    ScrollBar->SetParams(0, 0, std::max(0, Document->Height()));
                }
            }
        }
    }
    PreviewedName = name;
    // Recorded with the name even when nothing was loaded. Together they are what the next call
    // compares with.
    LastRect = target;
    ShowContent();
}

// Brings the controls in line with HasContent and the mode: either paint box and scroll bar, or
// the none text on the bare inner panel.
void TFilePreviewPanel::ShowContent() {
    const uint8_t mode = FilePreviewMode();
    if (HasContent && (mode != kPreviewOff || PictureMode)) {
        // The properties have no full-size view. OpenFullPreview refuses that mode as well, since
        // a double click on the paint box gets there without the button.
        ZoomButton->SetVisible(PictureMode || mode != kPreviewProperties);
        if (PictureMode && Picture) {
            char info[64];
            std::snprintf(info, sizeof info, " (%dx%d), ", Picture->GetWidth(), Picture->GetHeight());
            InfoLabel->SetWideText(Utf8ToUtf16(info) + FileSizeText(PreviewedName));
        } else {
            InfoLabel->SetWideText(u"");
        }
        // Removes the none text that the branch below may have left on the inner panel.
        InnerPanel->SetWideText(u"");
        const int32_t height = std::max(1, int32_t(InnerPanel->Height));
        // A line is 5 % of the visible height and a page 90 %, so paging keeps a tenth in view: a
        // height of 400 gives 20 and 360. The clamp keeps very low panels scrollable and the
        // values within 16 bits.
        ScrollBar->SmallChange = uint16_t(std::clamp(height * 5 / 100, 1, 65535));
        ScrollBar->LargeChange = uint16_t(std::clamp(height * 90 / 100, 1, 65535));
        ScrollBar->SetPageSize(height);
        // Pictures are fitted into the box, so they have nothing to scroll.
        ScrollBar->SetVisible(!PictureMode);
        PaintBox->Show();
        PaintBox->Invalidate();
    } else {
        InfoLabel->SetWideText(u"");
        ZoomButton->Hide();
        InnerPanel->SetColor(clBtnFace);
        InnerPanel->SetWideText(NoneText);
        PaintBox->Hide();
        ScrollBar->Hide();
    }
}

// Pictures are drawn fitted. Documents are painted into a bitmap of the box's size and copied in
// one step, which keeps scrolling free of flicker.
void TFilePreviewPanel::PaintPreview(TObject*) {
    if (PictureMode) {
        DrawFittedPicture(Picture, PaintBox, NoneText);
        return;
    }
    const uint8_t mode = FilePreviewMode();
    // A paint can arrive with no document loaded or with the preview turned off.
    if (!Document || mode == kPreviewOff) return;
    const int32_t w = PaintBox->Width, h = PaintBox->Height;
    if (w <= 0 || h <= 0) return;
    HDC target = PaintBox->Canvas->GetHandle();
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetStretchBltMode(dc, HALFTONE);
    const RECT area{0, 0, w, h};
    // Limits the offset to the last full page. With Max 1000 and a page of 400, a position of 800
    // is drawn at 600. A document shorter than the page gives a negative difference and is drawn
    // from 0.
    const int32_t offset = std::max(0, std::min(ScrollBar->Position, ScrollBar->Max - ScrollBar->PageSize));
    // Outside page layout the document is drawn 16 scaled pixels further left, which cuts off that
    // much of its left side.
    const int32_t dx = mode == kPreviewPageLayout ? 0 : -ScaleUI(16);
    Document->Paint(dc, dx, -offset, area);
    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    // The bitmap must be out of the device context before it is deleted, as GDI does not delete a
    // selected bitmap.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void TFilePreviewPanel::ScrollChanged(TObject*) { PaintBox->Invalidate(); }

// Moves the focus to the scroll bar, so that the keyboard scrolls the preview after a click on it.
void TFilePreviewPanel::PaintBoxClick(TObject*) {
    if (ScrollBar->Visible && ScrollBar->CanFocus()) ScrollBar->SetFocus();
}

// Runs from the button and from a double click. It shows the picture already loaded, or opens a
// second document for the full size and keeps it until the file changes or Forget runs.
void TFilePreviewPanel::OpenFullPreview(TObject*) {
    if (!HasContent) return;
    if (PictureMode) {
        if (Picture) ShowImagePreview(Picture, PreviewedName, true);
        return;
    }
    if (FilePreviewMode() == kPreviewProperties || !OpenPreviewDocument) return;
    if (!FullDocument) {
        TPreviewRequest request;
        request.FileName = IsShortcutFile(PreviewedName) ? ResolveShortcut(PreviewedName) : PreviewedName;
        request.FilterIndex = dialog ? dialog->FilterIndex : 1;
        request.SaveDialog = dialog && dialog->IsSaveDialog();
        // The full view shows the page layout even when the panel shows the readable form, which
        // is why it needs a document of its own.
        request.Mode = kPreviewPageLayout;
        request.FullSize = true;
        try {
            FullDocument = OpenPreviewDocument(request);
        } catch (...) {
            FullDocument.reset();
        }
    }
    // If opening failed, nothing is shown, and the next call tries again.
    if (FullDocument) ShowDocPreview(*FullDocument);
}

// ---------------------------------------------------------------- full-size previews

namespace {

// Returns the work area of the monitor nearest to the window, so without the taskbar, not the
// monitor's full rectangle.
RECT MonitorOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

// A modal window that Escape and a click close.
class TPreviewForm : public TForm {
public:
    explicit TPreviewForm(TComponent* owner) : TForm(owner) {
        // The form sees keys before the focused control does. Otherwise a focused scroll bar could
        // take Escape.
        KeyPreview = true;
        Box = new TPaintBox(this);
        Box->SetParent(this);
        Box->SetAlign(alClient);
        Box->OnClick = {static_cast<TNotifyMethod::TCode>(&TPreviewForm::Close), this};
    }
    // Setting the modal result ends ShowModal; the form object itself belongs to the function that
    // showed it.
    void Close(TObject*) { ModalResult = mrCancel; }
    void WndProc(TMessage& m) override {
        TForm::WndProc(m);
        // Called after the inherited handling, because Resized reads the size of Box, which
        // alignment derives from the form's new size.
        if (m.Msg == WM_SIZE) Resized();
    }
    virtual void Resized() {}
    void KeyDown(uint16_t& key, TShiftState shift) override {
        if (key == VK_ESCAPE) {
            ModalResult = mrCancel;
            // A key of 0 marks it as handled.
            key = 0;
            return;
        }
        TForm::KeyDown(key, shift);
    }
    TPaintBox* Box = nullptr;
};

// Shows one borrowed picture, which must outlive the modal call. With a sizeable border the window
// keeps the picture's proportions and shows the zoom in its caption; without one, those rules are
// off.
class TImagePreviewForm final : public TPreviewForm {
public:
    TImagePreviewForm(TPicture* picture) : TPreviewForm(nullptr), picture(picture) {
        Box->OnPaint = {static_cast<TNotifyMethod::TCode>(&TImagePreviewForm::PaintPicture), this};
        SetColor(clWindow);
    }
    // The picture fitted to the client area, keeping its proportions.
    RECT PictureRect() {
        // At least 1, as both are divisors below.
        const int32_t pw = std::max(1, picture->GetWidth()), ph = std::max(1, picture->GetHeight());
        // Unlike FittedSize, this also enlarges: 100 x 50 in a box of 400 x 300 gets min(4, 6) =
        // 4, so 400 x 200, placed 50 below the top.
        const double f = std::min(double(Box->Width) / pw, double(Box->Height) / ph);
        const int32_t w = std::max(2, int32_t(pw * f)), h = std::max(2, int32_t(ph * f));
        const int32_t x = (Box->Width - w) / 2, y = (Box->Height - h) / 2;
        return RECT{x, y, x + w, y + h};
    }
    void PaintPicture(TObject*) {
        Box->Canvas->FillRectWithColor(clWindow, RECT{0, 0, Box->Width, Box->Height});
        Box->Canvas->StretchDraw(PictureRect(), picture->Graphic);
    }
    // The zoom comes from the width as drawn: a picture 800 wide drawn 400 wide reads 50%.
    void UpdateZoom() {
        const RECT r = PictureRect();
        char caption[48];
        std::snprintf(caption, sizeof caption, "Preview (zoom: %d%%)",
                      int((r.right - r.left) * 100 / std::max(1, picture->GetWidth())));
        SetCaption(caption);
    }
    void Resized() override {
        if (BorderStyle == bsSizeable) UpdateZoom();
    }
    void WndProc(TMessage& m) override {
        TPreviewForm::WndProc(m);
        // The sizing messages carry a pointer in LParam. The rules below need that pointer, a
        // window to measure and a frame the user can drag.
        if (BorderStyle != bsSizeable || !m.LParam || !WindowHandle) return;
        if (m.Msg == WM_SIZING) {
            // The system's drag rectangle is changed in place, and the TRUE result tells the
            // system that the message was processed.
            KeepAspect(m.WParam, *reinterpret_cast<RECT*>(m.LParam));
            m.Result = TRUE;
        } else if (m.Msg == WM_GETMINMAXINFO) {
            FitMaximised(*reinterpret_cast<MINMAXINFO*>(m.LParam));
        }
    }
    // The frame allowance around the picture in the client area.
    static constexpr int32_t kFrame = 6;

private:
    // The window's size less its client area.
    SIZE NonClient() const {
        RECT window{}, client{};
        ::GetWindowRect(WindowHandle, &window);
        ::GetClientRect(WindowHandle, &client);
        // A client rectangle starts at 0, 0, so its right and bottom are already its width and
        // height.
        return SIZE{(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
    }
    // While the frame is dragged, the other side follows the picture's
    // proportions: a top or bottom edge leads with the height, any other
    // with the width; the client is at least 120 wide, the window within
    // the tracking limits.
    void KeepAspect(WPARAM edge, RECT& r) const {
        // 64-bit values keep the products of side and picture size below from overflowing.
        const int64_t pw = std::max(1, picture->GetWidth()), ph = std::max(1, picture->GetHeight());
        const SIZE nc = NonClient();
        const int32_t maxW = GetSystemMetrics(SM_CXMAXTRACK) > 0 ? GetSystemMetrics(SM_CXMAXTRACK) : INT32_MAX / 4;
        const int32_t maxH = GetSystemMetrics(SM_CYMAXTRACK) > 0 ? GetSystemMetrics(SM_CYMAXTRACK) : INT32_MAX / 4;
        // The window rectangle is reduced to the picture's share: less borders and caption, less
        // the frame allowance. For an 800 x 600 picture, dragging the right edge until 400 remain
        // gives a height of 400 * 600 / 800 = 300.
        int64_t w = std::max<int64_t>(120, (r.right - r.left) - nc.cx - kFrame);
        int64_t h = std::max<int64_t>(1, (r.bottom - r.top) - nc.cy - kFrame);
        if (edge == WMSZ_TOP || edge == WMSZ_BOTTOM)
            w = std::max<int64_t>(120, h * pw / ph);
        else
            h = std::max<int64_t>(1, w * ph / pw);
        // Within the limits, the proportions kept.
        if (w + kFrame + nc.cx > maxW) {
            // The width is cut to the limit and the height derived again from it.
            w = std::max<int64_t>(1, maxW - kFrame - nc.cx);
            h = std::max<int64_t>(1, w * ph / pw);
        }
        if (h + kFrame + nc.cy > maxH) {
            // Comes after the width check: cutting the height can only narrow the width again, so
            // the limit already applied is not exceeded.
            h = std::max<int64_t>(1, maxH - kFrame - nc.cy);
            w = std::max<int64_t>(1, h * pw / ph);
        }
        const auto width = int32_t(w + kFrame + nc.cx), height = int32_t(h + kFrame + nc.cy);
        // The edge being dragged moves and the opposite one stays. A drag at the left therefore
        // changes left; all other drags change right, also those at the top or bottom edge.
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            r.left = r.right - width;
        else
            r.right = r.left + width;
        // The same for the height: only the three top handles move the top.
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            r.top = r.bottom - height;
        else
            r.bottom = r.top + height;
    }
    // Maximised, the window keeps the picture's proportions within the work
    // area, centred in it.
    void FitMaximised(MINMAXINFO& info) const {
        const int64_t pw = std::max(1, picture->GetWidth()), ph = std::max(1, picture->GetHeight());
        const SIZE nc = NonClient();
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(WindowHandle, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT area = monitor.rcWork;
        const int64_t roomW = std::max<int64_t>(1, (area.right - area.left) - nc.cx - kFrame);
        const int64_t roomH = std::max<int64_t>(1, (area.bottom - area.top) - nc.cy - kFrame);
        // The full width is tried first, and if that is too high, the full height decides. An 800
        // x 600 picture in a room of 1900 x 1000 would need 1425, so it becomes 1333 x 1000.
        int64_t w = roomW, h = roomW * ph / pw;
        if (h > roomH) {
            h = roomH;
            w = std::max<int64_t>(1, roomH * pw / ph);
        }
        info.ptMaxSize = POINT{int32_t(w + kFrame + nc.cx), int32_t(h + kFrame + nc.cy)};
        info.ptMaxPosition = POINT{area.left + ((area.right - area.left) - info.ptMaxSize.x) / 2,
                                   area.top + ((area.bottom - area.top) - info.ptMaxSize.y) / 2};
    }

    TPicture* picture;
};

// Shows a borrowed document in pages, scrolled by two bars beside the client-aligned box. The bars
// hold the scroll state: a change only invalidates the box, and PaintPages reads the positions.
class TDocPreviewForm final : public TPreviewForm {
public:
    explicit TDocPreviewForm(TPreviewDocument& document) : TPreviewForm(nullptr), document(document) {
        Box->OnPaint = {static_cast<TNotifyMethod::TCode>(&TDocPreviewForm::PaintPages), this};
        Vertical = new TScrollBar95(this);
        Vertical->SetKind(sbVertical);
        Vertical->SetParent(this);
        Vertical->SetAlign(alRight);
        // The thickness is what counts here; the length of 10 is replaced by the alignment. The
        // horizontal bar is treated the same way.
        Vertical->SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), 10);
        Horizontal = new TScrollBar95(this);
        Horizontal->SetParent(this);
        Horizontal->SetAlign(alBottom);
        Horizontal->SetBounds(0, 0, 10, GetSystemMetrics(SM_CYHSCROLL));
        for (TScrollBar95* bar : {Vertical, Horizontal})
            bar->OnChange = {static_cast<TNotifyMethod::TCode>(&TDocPreviewForm::Scrolled), this};
    }
    void Scrolled(TObject*) { Box->Invalidate(); }
    void Resized() override {
        const int32_t w = std::max<int32_t>(1, Box->Width), h = std::max<int32_t>(1, Box->Height);
        // The range is set again from the document while the position is kept, so resizing does
        // not jump back to the top.
        Vertical->SetParams(Vertical->Position, 0, std::max(0, document.Height()));
        Vertical->SetPageSize(h);
        Vertical->SmallChange = uint16_t(std::clamp(h * 5 / 100, 1, 65535));
        Vertical->LargeChange = uint16_t(std::clamp(h * 90 / 100, 1, 65535));
        Horizontal->SetParams(Horizontal->Position, 0, std::max(0, document.Width()));
        Horizontal->SetPageSize(w);
        Horizontal->SmallChange = uint16_t(std::clamp(w * 5 / 100, 1, 65535));
        Horizontal->LargeChange = uint16_t(std::clamp(w * 90 / 100, 1, 65535));
    }
    void PaintPages(TObject*) {
        const RECT area{0, 0, Box->Width, Box->Height};
        // The positions are negated: scrolling down by 100 draws the document 100 higher.
        document.Paint(Box->Canvas->GetHandle(), -Horizontal->Position, -Vertical->Position, area);
    }
    // Handled here, the arrow and paging keys scroll wherever the focus is. Other keys go to the
    // base form, which closes on Escape.
    void KeyDown(uint16_t& key, TShiftState shift) override {
        const int32_t v = Vertical->Position, h = Horizontal->Position;
        switch (key) {
            case VK_PRIOR: Vertical->SetPosition(v - Vertical->LargeChange); break;
            case VK_NEXT: Vertical->SetPosition(v + Vertical->LargeChange); break;
            case VK_HOME: Vertical->SetPosition(0); break;
            case VK_END: Vertical->SetPosition(Vertical->Max); break;
            case VK_UP: Vertical->SetPosition(v - Vertical->SmallChange); break;
            case VK_DOWN: Vertical->SetPosition(v + Vertical->SmallChange); break;
            case VK_LEFT: Horizontal->SetPosition(h - Horizontal->SmallChange); break;
            case VK_RIGHT: Horizontal->SetPosition(h + Horizontal->SmallChange); break;
            default: TPreviewForm::KeyDown(key, shift); return;
        }
        // Reached only by the scrolling keys, which must not act a second time in a focused scroll
        // bar.
        key = 0;
    }
    // Maximised, the pages take the work area of their monitor.
    void WndProc(TMessage& m) override {
        TPreviewForm::WndProc(m);
        if (m.Msg == WM_GETMINMAXINFO && m.LParam && WindowHandle) {
            auto& info = *reinterpret_cast<MINMAXINFO*>(m.LParam);
            const RECT area = MonitorOf(WindowHandle);
            info.ptMaxSize = POINT{area.right - area.left, area.bottom - area.top};
            info.ptMaxPosition = POINT{area.left, area.top};
        }
    }
    TScrollBar95* Vertical = nullptr;
    TScrollBar95* Horizontal = nullptr;

private:
    // Only referenced: the caller keeps the document alive until ShowModal returns.
    TPreviewDocument& document;
};

}  // namespace

// Returns without showing anything when the picture is missing or has no extent. Otherwise it
// blocks until the window is closed, and the picture stays the caller's.
void ShowImagePreview(TPicture* picture, const std::u16string& path, bool sizeable) {
    if (!picture || !picture->Graphic || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return;
    TImagePreviewForm form(picture);
    // The active window is usually the file dialog, so the preview opens on the same monitor.
    const RECT m = MonitorOf(GetActiveWindow());
    if (!sizeable) {
        form.SetBorderStyle(bsNone);
        form.SetBoundsRect(m);
        form.SetWindowState(2);
    } else {
        form.SetBorderStyle(bsSizeable);
        const int32_t frame = TImagePreviewForm::kFrame;
        // Room for the picture: the work area less the frame allowance on both sides and a margin
        // of 50 pixels.
        const int32_t maxW = (m.right - m.left) - 2 * frame - 50;
        const int32_t maxH = (m.bottom - m.top) - 2 * frame - GetSystemMetrics(SM_CYCAPTION) - 50;
        const int32_t pw = picture->GetWidth(), ph = picture->GetHeight();
        // May be above 1 for small pictures. The window's size uses at most 1, so a small picture
        // gets a window of its own size: 500 x 400 in a room of 1000 x 800 has f = 2 but a client
        // area of 506 x 406.
        const double f = std::min(double(std::max(maxW, 1)) / pw, double(std::max(maxH, 1)) / ph);
        form.SetClientWidth(std::max(120, int32_t(pw * std::min(f, 1.0)) + frame));
        form.SetClientHeight(int32_t(ph * std::min(f, 1.0)) + frame);
        // Centred only now, as Width and Height follow from the client size set above.
        form.SetBounds(m.left + ((m.right - m.left) - form.Width) / 2, m.top + ((m.bottom - m.top) - form.Height) / 2,
                       form.Width, form.Height);
        // Rounded to whole percent, so a picture that practically fills the room does not count as
        // small: 1.004 gives 100 and is left alone, 1.006 gives 101.
        if (int32_t(f * 100 + 0.5) > 100) form.SetWindowState(2);
        form.UpdateZoom();
    }
    (void)path;
    form.ShowModal();
}

// Blocks until the window is closed. The document is only borrowed, so OpenFullPreview can show
// the same one again.
void ShowDocPreview(TPreviewDocument& document) {
    TDocPreviewForm form(document);
    form.SetBorderStyle(bsNone);
    form.SetWindowState(2);
    form.ShowModal();
}

// Clears the whole box first, as the fitted picture may leave margins. Also accepts a null
// picture, for which it writes the none text.
void DrawFittedPicture(TPicture* picture, TPaintBox* box, const std::u16string& noneText) {
    TCanvas* canvas = box->Canvas;
    const RECT client{0, 0, box->Width, box->Height};
    canvas->FillRectWithColor(clBtnFace, client);
    if (!picture || !picture->Graphic || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) {
        const int32_t width = canvas->TextWidth(noneText);
        // Aligned to the right edge. A text wider than the box starts at 0 so that its beginning
        // stays readable.
        canvas->TextOut(std::max(0, int32_t(client.right) - width), 0, noneText);
        return;
    }
    const SIZE s = FittedSize(picture->GetWidth(), picture->GetHeight(), box->Width, box->Height);
    const int32_t x = (box->Width - s.cx) / 2, y = (box->Height - s.cy) / 2;
    canvas->StretchDraw(RECT{x, y, x + s.cx, y + s.cy}, picture->Graphic);
}

// ---------------------------------------------------------------- TExOpenDialog

TExOpenDialog::TExOpenDialog(TComponent* owner) : TOpenDialog(owner) {
    PreviewPanel = new TFilePreviewPanel(this);
    BottomPanel = new TPanel(nullptr);
    BottomPanel->BevelOuter = bvNone;
    FolderCombo = new TComboBox(BottomPanel);
    FolderCombo->SetStyle(csDropDownList);
    FolderCombo->SetParent(BottomPanel);
    FolderCombo->OnChange = {static_cast<TNotifyMethod::TCode>(&TExOpenDialog::FolderComboClick), this};
    FolderLabel = new TLabel(BottomPanel);
    FolderLabel->SetCaption("&Folders:");
    FolderLabel->SetParent(BottomPanel);
    FolderLabel->SetFocusControl(FolderCombo);
    OptionBox = new TCheckBox(BottomPanel);
    OptionBox->SetParent(BottomPanel);
    PreviewWanted = true;
}

// Neither panel was given an owner, so both are deleted here.
TExOpenDialog::~TExOpenDialog() {
    delete PreviewPanel;
    delete BottomPanel;
}

const TClassInfo& TExOpenDialog::ClassInfo() {
    static const TClassInfo info{"TExOpenDialog", &TOpenDialog::ClassInfo(), {}};
    return info;
}

const TClassInfo& TExSaveDialog::ClassInfo() {
    static const TClassInfo info{"TExSaveDialog", &TExOpenDialog::ClassInfo(), {}};
    return info;
}

// Chooses among three templates: one without a preview area, and two with one, depending on
// whether the main monitor is at least 1024 pixels wide.
const char16_t* TExOpenDialog::PreviewTemplateName() const {
    if (!PreviewWanted) return u"OPENDOC_NOPREVIEW";
    const RECT m = MainMonitorRect();
    return m.right - m.left < 1024 ? u"OPENDOC" : u"OPENDOC_HIRES";
}

// Prepares the state for one run, shows the dialog and then releases the template and the preview
// on both ways out. An exception is passed on after the clean-up.
bool TExOpenDialog::Execute() {
    HGLOBAL block = LoadDialogTemplate(PreviewTemplateName());
    TemplateHandle = block;
    // Pictures and documents have separate folder histories. The pointer stays set after the run
    // and refers to the shared list.
    History = PictureMode ? &PicPaths() : &DocPaths();
    // The same object can be executed again, so DoShow must lay out the new window from the start,
    // and no typed name may carry over from the last run.
    ShownOnce = false;
    TypedNameSaved = false;
    SavedTypedName.clear();
    PreviewPanel->PictureMode = PictureMode;
    bool ok = false;
    try {
        ok = TOpenDialog::Execute();
    } catch (...) {
        TemplateHandle = nullptr;
        if (block) GlobalFree(block);
        PreviewPanel->Forget();
        throw;
    }
    // The handle is cleared before the block is freed, so that it never refers to freed memory.
    TemplateHandle = nullptr;
    if (block) GlobalFree(block);
    // Taken from the box after every normal return, also when the user cancelled.
    ReadOnly = OptionBox->GetChecked();
    if (ok) RememberFolder();
    PreviewPanel->Forget();
    // The dialog window is gone by now. The panels let go of it so that the next run can attach
    // them to a new one.
    PreviewPanel->SetParentWindow(nullptr);
    BottomPanel->SetParentWindow(nullptr);
    return ok;
}

// Adds the folder of the first chosen file. With several files selected, the others do not count.
void TExOpenDialog::RememberFolder() {
    if (!History || Files.empty()) return;
    const std::u16string& first = Files.front();
    const size_t slash = first.rfind(u'/');
    if (slash == std::u16string::npos) return;
    // Entries keep their trailing slash, the form in which DoFolderChange looks them up.
    History->AddRecent(first.substr(0, slash + 1));
}

// Places the added controls around the system's own. The first call of a run attaches the panels
// and sets them up; later calls, when the dialog is resized, only move them and load the preview
// again.
void TExOpenDialog::DoShow() {
    if (!DialogWindow) return;
    const HWND outer = GetParent(DialogWindow);
    const RECT ph = GetStaticRect();
    RECT client{};
    GetClientRect(DialogWindow, &client);
    const RECT edit = ChildRect(GetDlgItem(outer, kFileNameEdit), DialogWindow);
    const RECT ok = ChildRect(GetDlgItem(outer, IDOK), DialogWindow);
    const RECT typeLabel = ChildRect(GetDlgItem(outer, kTypeLabel), DialogWindow);
    if (!ShownOnce) {
        ShownOnce = true;
        if (PreviewWanted) {
            PreviewPanel->SetParentWindow(DialogWindow);
            // From the placeholder's right edge down to the bottom of the name box. If that box
            // was not found, its rectangle is empty and the placeholder's bottom is used.
            PreviewPanel->Place(
                    RECT{ph.right, ph.top + 4, client.right - 4, edit.bottom > 0 ? edit.bottom : ph.bottom});
            PreviewPanel->Show();
        }
        BottomPanel->SetParentWindow(DialogWindow);
        // The panel starts at the placeholder's lower left corner, so positions inside it are
        // dialog coordinates less ph.left.
        BottomPanel->SetBounds(ph.left, ph.bottom, std::max<int32_t>(0, ok.right - 1 - ph.left), 100);
        BottomPanel->Show();
        const int32_t rows = FolderCombo->DropDownCount + 2;
        // Lines up with the name box above. The height given to a drop-down combo includes its
        // list, hence the rows.
        FolderCombo->SetBounds(edit.left - ph.left, 4, edit.right - edit.left, FolderCombo->GetItemHeight() * rows);
        FolderLabel->SetAutoSize(true);
        // Uses the height the combo really has after SetBounds, to centre the label on it.
        FolderLabel->SetBounds(typeLabel.left - ph.left, 4 + (FolderCombo->Height - FolderLabel->Height) / 2,
                               FolderLabel->Width, FolderLabel->Height);
        OptionBox->SetWideText(IsSaveDialog() ? u"Move file" : u"Open as\rread-only");
        // Unchecked when the dialog shows, not again when it is sized:
        // the user's choice stays.
        OptionBox->SetChecked(false);
    } else {
        if (PreviewWanted && PreviewPanel->SetUp) {
            // Right of the placeholder, which grows with the dialog.
            RECT r = PreviewPanel->GetBoundsRect();
            r.left = ph.right;
            // A dialog narrower than the placeholder gives the panel no width instead of a
            // negative one.
            r.right = std::max(r.left, client.right - 4);
            if (edit.bottom > r.top) r.bottom = edit.bottom;
            PreviewPanel->Place(r);
            // The document was laid out for the old size, so it is dropped and the current name is
            // loaded again.
            PreviewPanel->Forget();
            PreviewTypedName();
        }
        BottomPanel->SetBounds(BottomPanel->Left, BottomPanel->Top,
                               std::max<int32_t>(0, ok.right + 5 - BottomPanel->Left), BottomPanel->Height);
        FolderCombo->SetBounds(edit.left - BottomPanel->Left, FolderCombo->Top, edit.right - edit.left,
                               FolderCombo->Height);
    }
    OptionBox->SetVisible(OptionOffered);
    // Below the folder combo and in line with the OK button, at least 40 wide.
    OptionBox->SetBounds(ok.left - BottomPanel->Left, FolderCombo->Top + FolderCombo->Height + 2,
                         std::max<int32_t>(40, BottomPanel->Width - (ok.left - BottomPanel->Left)),
                         FolderCombo->GetItemHeight() + 4);
    // Comes last, because the paths are shortened to the width the bottom panel has just been
    // given.
    FillFolderCombo(*this);
}

void TExOpenDialog::PreviewTypedName() {
    if (PreviewWanted && PreviewPanel->SetUp) PreviewPanel->ShowFile(GetFileName());
}

void TExOpenDialog::DoSelectionChange() {
    TOpenDialog::DoSelectionChange();
    if (!SkipNextPreview) PreviewTypedName();
    // The flag skips a single selection change and is cleared even if it was not set.
    SkipNextPreview = false;
}

void TExOpenDialog::DoFolderChange() {
    TOpenDialog::DoFolderChange();
    const HWND outer = DialogWindow ? GetParent(DialogWindow) : nullptr;
    // FolderComboClick put a folder path into the name box to make the dialog go there. Now that
    // the folder has changed, the user's own text returns, before the preview reads the name.
    if (TypedNameSaved && outer) {
        SetDlgItemTextW(outer, kFileNameEdit, SavedTypedName.c_str());
        TypedNameSaved = false;
    }
    // The current folder's entry, when the history has it.
    if (outer) {
        char16_t folder[1024] = {};
        // One character less than the buffer, which is zeroed, so the text is terminated.
        const LRESULT n = SendMessageW(outer, CDM_GETFOLDERPATH, 1023, reinterpret_cast<LPARAM>(folder));
        if (n > 0 && History) {
            std::u16string current(folder);
            if (current.empty() || current.back() != u'/') current += u'/';
            FolderCombo->SetItemIndex(History->IndexOfW(current));
        }
    }
    PreviewTypedName();
}

void TExOpenDialog::DoTypeChange() {
    TOpenDialog::DoTypeChange();
    // The filter index is part of the preview request, so the same file may have to be opened
    // again in another way.
    PreviewPanel->Forget();
    PreviewTypedName();
}

// The items after the history are recognised by their distance from the end, which must match
// FillFolderCombo. With 3 folders there are 7 items: 0 to 2 are folders, 3 the dashes, 4 Remove
// Obsolete, 5 Remove All and 6 the editor. With an empty history the editor is the only item.
void TExOpenDialog::FolderComboClick(TObject*) {
    const int32_t n = FolderCombo->GetCount(), i = FolderCombo->GetItemIndex();
    if (i < 0 || !History) return;
    if (i == n - 1) {
        EditFolderHistory(*History);
        FillFolderCombo(*this);
        return;
    }
    const bool hasHistory = History->GetCount() > 0;
    if (hasHistory && i == n - 2) {
        History->Clear();
        FillFolderCombo(*this);
        return;
    }
    if (hasHistory && i == n - 3) {
        History->Purge();
        FillFolderCombo(*this);
        return;
    }
    if (hasHistory && i == n - 4) {
        // The row of dashes is a separator and cannot stay selected.
        FolderCombo->SetItemIndex(-1);
        return;
    }
    if (i >= History->GetCount()) return;
    const HWND outer = DialogWindow ? GetParent(DialogWindow) : nullptr;
    if (!outer) return;
    // Saved only once until the folder changes. A second choice before that would otherwise save
    // the folder path written by the first one.
    if (!TypedNameSaved) {
        char16_t typed[kMaxTypedName + 1] = {};
        GetDlgItemTextW(outer, kFileNameEdit, typed, int(kMaxTypedName + 1));
        SavedTypedName = typed;
        TypedNameSaved = true;
    }
    SetDlgItemTextW(outer, kFileNameEdit, History->GetW(i).c_str());
    // As Enter in the name box: the dialog goes to the folder.
    PostMessageW(outer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(outer, IDOK)));
}

// Rebuilds the list from the history and adds the commands at its end. Their order and number are
// what FolderComboClick counts back from.
void FillFolderCombo(TExOpenDialog& dialog) {
    TComboBox* combo = dialog.FolderCombo;
    TStrings* items = combo->Items;
    items->BeginUpdate();
    items->Clear();
    const int32_t width = dialog.BottomPanel->Width - GetSystemMetrics(SM_CXVSCROLL) - 13;
    TCanvas* canvas = combo->Canvas;
    // The measuring canvas needs the combo's own font, or the paths would be shortened to the
    // wrong width.
    canvas->SetFont(combo->Font);
    const auto measure = [canvas](std::u16string_view s) { return canvas->TextWidth(s); };
    const int32_t count = dialog.History ? dialog.History->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        std::u16string shown;
        // Only the shown text is shortened. A choice is resolved by its index in the history, so
        // items and history must keep the same order.
        AbbreviatePath(dialog.History->GetW(i), measure, std::max(width, 1), shown, true);
        items->AddW(shown);
    }
    if (count > 0) {
        const int32_t dash = std::max(1, canvas->TextWidth(u"-"));
        // The dashes fill about half the panel: at 400 pixels and 4 per dash, 400 / 2 / 4 = 50 of
        // them. A dash measured as 0 counts as 1, to avoid dividing by zero.
        items->AddW(std::u16string(size_t(std::max(1, dialog.BottomPanel->Width / 2 / dash)), u'-'));
        items->Add("Remove Obsolete");
        items->Add("Remove All");
    }
    items->Add("Edit History List...");
    items->EndUpdate();
}

}  // namespace vlx
