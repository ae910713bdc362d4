/*
 * Shows two kinds of small pop-up windows: a toolbar of browse commands beside a button, and a
 * hover button that opens a full preview of a list. The toolbar is created on first use, then
 * hidden and shown again until FreeFloatingToolbar. For previews, UpdateHoverPreviews asks the
 * registered tests about the mouse position and places the button; a click on it builds a
 * TFullListPreviewForm from the button's registration and data. File-level variables hold the
 * single toolbar, the single button, the registrations and the preview now open.
 */
#include "ui/shell/floating_toolbar.h"

#include <algorithm>
#include <memory>

#include "graphics/pictures/bitmaps.h"
#include "platform/user/user_api.h"
#include "ui/framework/ext_controls.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

namespace {

struct TFloatingKind {
    const char* Caption;
    int32_t HelpContext;
    // Zero ends the list and -1 starts a new row. The kind below fills all 15 places: seven
    // commands, a break, six commands and the zero.
    int16_t Commands[15];
};

// Find, Heading, Hyperlink, Footnote, Repetition, Table, Page; Graphic,
// Field, Bookmark, Endnote, Overlong sentence, Section.
constexpr TFloatingKind kFloatingKinds[] = {
        {"Select object", 37900, {4230, 4232, 4236, 4238, 4240, 4242, 4234, -1, 4231, 4235, 4237, 4239, 4241, 4233, 0}},
};

std::unique_ptr<TFloatingToolbar> floatingToolbar;
// Pointers to registrations owned by the code that added them; nothing here deletes them.
std::vector<const THoverPreview*> hoverPreviews;
std::unique_ptr<TFullListPreviewButtonForm> previewButton;
// The open preview, or null. The form gives itself up on a key, a click or loss of activation, so
// this pointer does not own it and is cleared whenever that happens.
TFullListPreviewForm* openPreview = nullptr;

RECT PrimaryWorkArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

}  // namespace

std::function<bool()> TFloatingToolbar::DocumentActive;
std::function<void()> TFloatingToolbar::Hidden;
std::function<RECT()> PreviewWorkAreaHook;

// The -1 row breaks stay in the result, and an unknown kind gives an empty list.
std::vector<int32_t> FloatingToolbarCommands(uint8_t kind) {
    std::vector<int32_t> ids;
    if (kind >= std::size(kFloatingKinds)) return ids;
    for (int16_t id : kFloatingKinds[kind].Commands) {
        if (id == 0) break;
        ids.push_back(id);
    }
    return ids;
}

// With buttons of 24 and a gap of 2, the first row is 4 + 7 * 26 = 186 wide and the second 2 + 6 *
// 26 = 158, so the width is 186. The height is 2 * 26 + 2 + 2 = 56.
SIZE FloatingToolbarClientSize(uint8_t kind, const TToolbarMetrics& m) {
    int32_t rows = 1;
    int32_t row = m.ButtonGap + 2;
    int32_t widest = 0;
    for (int32_t id : FloatingToolbarCommands(kind)) {
        if (id == -1) {
            widest = std::max(widest, row);
            row = m.ButtonGap;
            ++rows;
            continue;
        }
        row += m.ButtonSize + m.ButtonGap;
    }
    widest = std::max(widest, row);
    return SIZE{widest, rows * (m.ButtonSize + m.ButtonGap) + m.ButtonGap + 2};
}

// Lines up the right edges of toolbar and button and starts at the button's top, moving up when
// the bottom would leave the work area. A size of 186 by 56 at a button with right 500 and top
// 700, above a work area bottom of 740, lands at 314, 684.
POINT FloatingToolbarPosition(const RECT& button, SIZE size, const RECT& work) {
    POINT at{button.right - size.cx, button.top};
    if (at.y + size.cy > work.bottom) at.y = work.bottom - size.cy;
    return at;
}

// ---------------------------------------------------------------- the floating toolbar

TFloatingToolbar::TFloatingToolbar(TComponent* owner, uint8_t kind) : TFormEx(owner), Kind(kind) {
    const TFloatingKind& k = kFloatingKinds[kind < std::size(kFloatingKinds) ? kind : 0];
    SetHelpContext(k.HelpContext);
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    SetFormStyle(fsStayOnTop);
    SetCaption(k.Caption);
    const SIZE size = FloatingToolbarClientSize(kind, ToolbarMetrics());
    SetClientWidth(size.cx);
    SetClientHeight(size.cy);
    Bar = CreateChildControl<TCommandBar>(this);
    Bar->SetBounds(0, 0, size.cx, size.cy);
    std::vector<int32_t> ids = FloatingToolbarCommands(kind);
    // The table marks row breaks with -1, while the command bar expects its own marker.
    std::replace(ids.begin(), ids.end(), -1, kBarNewRow);
    BuildCommandBar(Bar, ids, 0, 0, 0, kUnlimitedRows, size.cx);
}

const TClassInfo& TFloatingToolbar::ClassInfo() {
    static const TClassInfo info{"TFloatingToolbar", &TFormEx::ClassInfo()};
    return info;
}

const TMessageTable& TFloatingToolbar::Messages() {
    using C = TFloatingToolbar;
    static const TMessageTable table(&TFormEx::Messages(), {On<&C::WMNCActivateToolbar>(WM_NCACTIVATE),
                                                            On<&C::WMMouseActivateToolbar>(WM_MOUSEACTIVATE),
                                                            On<&C::WMWindowPosChangingToolbar>(WM_WINDOWPOSCHANGING)});
    return table;
}

void TFloatingToolbar::PlaceAt(const RECT& browseButton, const RECT& workArea) {
    const POINT at = FloatingToolbarPosition(browseButton, SIZE{Width, Height}, workArea);
    // The position is stored before SetBounds because that call can raise WM_WINDOWPOSCHANGING.
    // While a document is active, the handler writes the stored position into the message, so a
    // stale one would undo this move.
    StoredLeft = at.x;
    StoredTop = at.y;
    SetBounds(at.x, at.y, Width, Height);
}

// The caption always draws as active.
void TFloatingToolbar::WMNCActivateToolbar(TMessage& m) {
    m.WParam = 1;
    WMNCActivate(m);
}

// The click still reaches the buttons, but the window that was active stays active.
void TFloatingToolbar::WMMouseActivateToolbar(TMessage& m) { m.Result = MA_NOACTIVATE; }

// While a document is active the toolbar cannot be dragged away.
void TFloatingToolbar::WMWindowPosChangingToolbar(TMessage& m) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(m.LParam);
    // Messages that only resize or reorder the window carry SWP_NOMOVE and pass unchanged. Without
    // a DocumentActive hook the toolbar moves freely.
    if (pos && !(pos->flags & SWP_NOMOVE) && DocumentActive && DocumentActive()) {
        pos->x = StoredLeft;
        pos->y = StoredTop;
    }
    DefaultHandler(m);
}

// Any key press, with or without Alt, closes the toolbar and is reported as handled; other
// messages are left alone.
bool TFloatingToolbar::PreviewKey(TMessage& key) {
    if (key.Msg != WM_KEYDOWN && key.Msg != WM_SYSKEYDOWN) return false;
    Hide();
    if (Hidden) Hidden();
    return true;
}

void TFloatingToolbar::Deactivate() {
    TFormEx::Deactivate();
    // A toolbar that is already hidden, for instance by PreviewKey, stops here so that Hidden is
    // not called a second time.
    if (!Visible) return;
    Hide();
    if (Hidden) Hidden();
}

// Without make the result may be null. The toolbar belongs to this file, so callers must not
// delete it or keep the pointer past FreeFloatingToolbar.
TFloatingToolbar* FloatingToolbar(bool make) {
    if (!floatingToolbar && make) floatingToolbar = std::make_unique<TFloatingToolbar>(nullptr, 0);
    return floatingToolbar.get();
}

void ShowBrowseObjectToolbar(const RECT& browseButton) {
    TFloatingToolbar* toolbar = FloatingToolbar(true);
    // The system's window-frame allowance lies inside the form's own size.
    toolbar->PlaceAt(browseButton, PreviewWorkAreaHook ? PreviewWorkAreaHook() : PrimaryWorkArea());
    toolbar->Show();
    // The toolbar is reused between showings, so its buttons may still have the states of the last
    // one.
    RefreshCommandBarState(toolbar->Bar);
}

void FreeFloatingToolbar() { floatingToolbar.reset(); }

// ---------------------------------------------------------------- full-list previews

RECT FullPreviewRect(POINT anchor, const std::array<int32_t, 7>& data, const RECT& work) {
    // The first four data values are the left, top, right and bottom of the content; 2 is added
    // for a one-pixel frame on each side. Content of 200 by 300 gives 202 by 302. With anchor
    // 1000, 500, a row height of 20 and a work area of 1100 by 700, the wished corner 999, 479 is
    // pulled back to 898, 398.
    const int32_t width = data[2] - data[0] + 2;
    const int32_t height = data[3] - data[1] + 2;
    int32_t left = anchor.x - 1;
    int32_t top = anchor.y - data[kPreviewRowHeight] - 1;
    // The left and top limits are applied last, so a preview larger than the work area keeps its
    // upper left corner visible.
    left = std::max<int32_t>(work.left, std::min<int32_t>(left, work.right - width));
    top = std::max<int32_t>(work.top, std::min<int32_t>(top, work.bottom - height));
    return RECT{left, top, left + width, top + height};
}

TFullListPreviewButtonForm::TFullListPreviewButtonForm() : TForm(nullptr) {
    SetBorderStyle(bsNone);
    const int32_t side = ScaleByDPIToParity(26, false);
    SetClientWidth(side);
    SetClientHeight(side);
    Button = MakeGlyphBarButton(this, kFullPreviewGlyph);
    Button->Name = "Button";
    Button->SetParent(this);
    Button->SetBounds(0, 0, side, side);
    Button->Hint = "Full preview";
    Button->OnClick = {static_cast<TNotifyMethod::TCode>(&TFullListPreviewButtonForm::ButtonClick), this};
}

const TClassInfo& TFullListPreviewButtonForm::ClassInfo() {
    static const TClassInfo info{"TFullListPreviewButtonForm", &TForm::ClassInfo()};
    return info;
}

const TMessageTable& TFullListPreviewButtonForm::Messages() {
    using C = TFullListPreviewButtonForm;
    static const TMessageTable table(&TForm::Messages(), {On<&C::WMMouseActivateButton>(WM_MOUSEACTIVATE)});
    return table;
}

void TFullListPreviewButtonForm::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    // The style is replaced, not extended, which leaves a bare bordered pop-up. WS_EX_NOACTIVATE
    // together with the mouse handler below keeps the activation where it was.
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST;
}

void TFullListPreviewButtonForm::WMMouseActivateButton(TMessage& m) { m.Result = MA_NOACTIVATE; }

void TFullListPreviewButtonForm::ButtonClick(TObject*) { ShowFullPreview(); }

// Replaces any preview already open with a new one built from what UpdateHoverPreviews last stored
// in the button.
void TFullListPreviewButtonForm::ShowFullPreview() {
    Hide();
    if (openPreview) openPreview->Release();
    auto* form = new TFullListPreviewForm();
    openPreview = form;
    // Paint reads the registration and the data, so both are set before the form is shown.
    form->Registration = Registration;
    form->Data = Data;
    const RECT r = FullPreviewRect(Anchor, Data, PreviewWorkAreaHook ? PreviewWorkAreaHook() : PrimaryWorkArea());
    form->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    form->Show();
}

TFullListPreviewForm::TFullListPreviewForm() : TForm(nullptr) { SetBorderStyle(bsNone); }

TFullListPreviewForm::~TFullListPreviewForm() {
    // A form that was replaced may be destroyed after its successor is recorded; the comparison
    // keeps it from clearing the successor's pointer.
    if (openPreview == this) openPreview = nullptr;
}

const TClassInfo& TFullListPreviewForm::ClassInfo() {
    static const TClassInfo info{"TFullListPreviewForm", &TForm::ClassInfo()};
    return info;
}

const TMessageTable& TFullListPreviewForm::Messages() {
    using C = TFullListPreviewForm;
    static const TMessageTable table(
            &TForm::Messages(), {On<&C::WMLButtonDownPreview>(WM_LBUTTONDOWN), On<&C::WMKeyDownPreview>(WM_KEYDOWN)});
    return table;
}

void TFullListPreviewForm::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    params.Style = WS_POPUP;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

void TFullListPreviewForm::Paint() {
    if (Registration && Registration->Paint) Registration->Paint(*this, Data);
    if (!Canvas) return;
    RECT client = GetClientRect();
    Canvas->Brush->SetColor(int32_t(GetSysColor(COLOR_WINDOWFRAME)));
    // The frame is drawn after the registration's own painting so that the content cannot cover
    // it.
    Canvas->FrameRect(client);
}

bool TFullListPreviewForm::PreviewKey(TMessage& key) {
    if (key.Msg != WM_KEYDOWN && key.Msg != WM_SYSKEYDOWN) return false;
    // The pointer is cleared before Release so that OpenFullListPreview no longer returns a form
    // on its way out and FreeFullListPreviews does not delete it as well.
    if (openPreview == this) openPreview = nullptr;
    Release();
    return true;
}

void TFullListPreviewForm::WMKeyDownPreview(TMessage& m) { PreviewKey(m); }

void TFullListPreviewForm::WMLButtonDownPreview(TMessage&) {
    if (openPreview == this) openPreview = nullptr;
    Release();
}

// The preview lasts only while it is active; switching to another window gives it up.
void TFullListPreviewForm::Deactivate() {
    TForm::Deactivate();
    if (openPreview == this) openPreview = nullptr;
    Release();
}

// Null and repeated registrations are ignored. The order of adding matters, since the first
// matching test wins.
void AddHoverPreview(const THoverPreview* registration) {
    if (registration && std::find(hoverPreviews.begin(), hoverPreviews.end(), registration) == hoverPreviews.end())
        hoverPreviews.push_back(registration);
}

void RemoveHoverPreview(const THoverPreview* registration) {
    std::erase(hoverPreviews, registration);
    // The button may still hold this registration from the last hover, so it is detached and
    // hidden before a click could pass it to a new preview.
    if (previewButton && previewButton->Registration == registration) {
        previewButton->Registration = nullptr;
        previewButton->Hide();
    }
}

TFullListPreviewButtonForm* FullListPreviewButton(bool make) {
    if (!previewButton && make) previewButton = std::make_unique<TFullListPreviewButtonForm>();
    return previewButton.get();
}

TFullListPreviewForm* OpenFullListPreview() { return openPreview; }

void UpdateHoverPreviews(POINT mouse) {
    for (const THoverPreview* registration : hoverPreviews) {
        THoverPreviewItem item;
        // A registration without a test, or whose test rejects the mouse position, is passed over.
        // The first that accepts takes the single button and the rest are not asked.
        if (!registration->Test || !registration->Test(mouse, item)) continue;
        TFullListPreviewButtonForm* button = FullListPreviewButton(true);
        button->Registration = registration;
        button->Anchor = item.ButtonPosition;
        button->Data = item.Data;
        button->SetBounds(item.ButtonPosition.x, item.ButtonPosition.y, button->Width, button->Height);
        // The window is shown without activation so that hovering does not take the focus from the
        // user's work. Visible is then set by hand, as the hiding step at the end depends on it.
        if (HWND window = button->GetHandle()) ShowWindow(window, SW_SHOWNOACTIVATE);
        button->Visible = true;
        return;
    }
    if (previewButton && previewButton->Visible) previewButton->Hide();
}

void FreeFullListPreviews() {
    // The form's destructor compares itself with openPreview and clears it, so the pointer must
    // still be set when the form is deleted.
    if (openPreview) delete openPreview;
    openPreview = nullptr;
    previewButton.reset();
    hoverPreviews.clear();
}

}  // namespace vlx
