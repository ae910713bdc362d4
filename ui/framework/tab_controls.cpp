// Tab controls, tab sheets and page controls.

#include "ui/framework/tab_controls.h"

#include <algorithm>

#include "foundation/unicode.h"
#include "ui/framework/forms.h"

namespace vlx {

namespace {

// Keeps a tab control's captions and objects in its native window, and parks them in SavedTabs
// while there is none. Using the tabs can create the window through TabsWindow; CreateWnd then
// refills it from the parked list, and DestroyWnd saves them again. A page control adds sheets in
// Pages, and a sheet with a tab stores its own pointer as that tab's object. UpdateActivePage
// follows the pointer from the selected tab to its sheet, and ChangeActivePage swaps visibility
// and focus. Tabs must stand in the order of the sheets with TabShowing set, since TabIndex counts
// those sheets to address a tab.
constexpr int32_t kTabTextRoom = 512;

}  // namespace

// ---------------------------------------------------------------- TTabStrings

TTabStrings::TTabStrings(TTabControl* tabControl) : TabControl(tabControl) { Wide = 1; }

// Even a count may create the window. SavedTabs is read only after TabsWindow has returned null,
// because creating the window empties it.
int32_t TTabStrings::GetCount() const {
    if (HWND window = TabControl->TabsWindow())
        return int32_t(std::max<LRESULT>(0, SendMessageW(window, TCM_GETITEMCOUNT, 0, 0)));
    return TabControl->SavedTabs ? TabControl->SavedTabs->GetCount() : 0;
}

// An index without a tab gives an empty string, with or without a window.
std::u16string TTabStrings::GetW(int32_t index) const {
    HWND window = TabControl->TabsWindow();
    if (!window) {
        TStringList* parked = TabControl->SavedTabs;
        return parked && index >= 0 && index < parked->GetCount() ? parked->GetW(index) : std::u16string();
    }
    std::u16string text(size_t(kTabTextRoom), u'\0');
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    item.cchTextMax = kTabTextRoom;
    if (!SendMessageW(window, TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item))) return {};
    // The buffer was filled with zeros, so the text ends at the first one. A caption has room for
    // 511 characters and its terminator; a longer one comes back cut.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

void* TTabStrings::GetObject(int32_t index) const {
    HWND window = TabControl->TabsWindow();
    if (!window) {
        TStringList* parked = TabControl->SavedTabs;
        return parked && index >= 0 && index < parked->GetCount() ? parked->GetObject(index) : nullptr;
    }
    TCITEMW item;
    item.mask = TCIF_PARAM;
    if (!SendMessageW(window, TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<void*>(item.lParam);
}

void TTabStrings::PutW(int32_t index, std::u16string_view w) {
    HWND window = TabControl->TabsWindow();
    if (!window) {
        TStringList* parked = TabControl->SavedTabs;
        if (parked && index >= 0 && index < parked->GetCount()) parked->PutW(index, w);
        return;
    }
    std::u16string text(w);
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(window, TCM_SETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    // A new caption can change the tab's width and so the rows. PutObject skips this step, as the
    // object is not drawn.
    TabControl->TabsChanged();
}

void TTabStrings::PutObject(int32_t index, void* object) {
    HWND window = TabControl->TabsWindow();
    if (!window) {
        TStringList* parked = TabControl->SavedTabs;
        if (parked && index >= 0 && index < parked->GetCount()) parked->PutObject(index, object);
        return;
    }
    TCITEMW item;
    item.mask = TCIF_PARAM;
    item.lParam = reinterpret_cast<LPARAM>(object);
    SendMessageW(window, TCM_SETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

// Updating must be false again before TabsChanged, which would otherwise return at once. A batch
// of edits thus costs one layout at its end instead of one for each edit.
void TTabStrings::SetUpdateState(bool updating) {
    TabControl->Updating = updating;
    if (!TabControl->HandleAllocated()) return;
    SendMessageW(TabControl->WindowHandle, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    if (!updating) {
        TabControl->Invalidate();
        TabControl->TabsChanged();
    }
}

void TTabStrings::Clear() {
    if (HWND window = TabControl->TabsWindow()) {
        SendMessageW(window, TCM_DELETEALLITEMS, 0, 0);
        TabControl->TabsChanged();
    } else if (TabControl->SavedTabs) {
        TabControl->SavedTabs->Clear();
    }
}

void TTabStrings::Delete(int32_t index) {
    if (HWND window = TabControl->TabsWindow()) {
        // A failed delete changes nothing, so the layout is left alone.
        if (SendMessageW(window, TCM_DELETEITEM, WPARAM(index), 0)) TabControl->TabsChanged();
        return;
    }
    TStringList* parked = TabControl->SavedTabs;
    if (parked && index >= 0 && index < parked->GetCount()) parked->Delete(index);
}

// Without a window the list is made on first use, and an index outside 0 to the count is ignored.
// With a window a negative index inserts at the front. The object is not set here; PutObject
// follows for that.
void TTabStrings::InsertW(int32_t index, std::u16string_view w) {
    HWND window = TabControl->TabsWindow();
    if (!window) {
        if (!TabControl->SavedTabs) {
            TabControl->SavedTabs = new TStringList();
            TabControl->SavedTabs->Wide = 1;
        }
        if (index >= 0 && index <= TabControl->SavedTabs->GetCount()) TabControl->SavedTabs->InsertW(index, w);
        return;
    }
    std::u16string text(w);
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    // The message returns the new tab's index, or -1 on failure, so 0 is a success too.
    if (SendMessageW(window, TCM_INSERTITEMW, WPARAM(std::max(index, 0)), reinterpret_cast<LPARAM>(&item)) >= 0)
        TabControl->TabsChanged();
}

// ---------------------------------------------------------------- TTabControl

TTabControl::TTabControl(TComponent* owner) : TWinControl(owner) {
    SetBounds(Left, Top, 289, 193);
    TabStop = true;
    ControlStyle = csAcceptsControls | csDoubleClicks;
    Tabs = new TTabStrings(this);
    Canvas = new TControlCanvas();
    Canvas->SetControl(this);
}

// The control owns the canvas, the strings object and any parked list that no window has taken
// over.
TTabControl::~TTabControl() {
    delete Canvas;
    Canvas = nullptr;
    delete Tabs;
    Tabs = nullptr;
    delete SavedTabs;
    SavedTabs = nullptr;
}

// Refuses to create a window during destruction or without a parent, so callers must be ready for
// null and fall back to SavedTabs.
HWND TTabControl::TabsWindow() {
    if (WindowHandle) return WindowHandle;
    if (IsDestroying() || (!Parent && !ParentWindow)) return nullptr;
    return GetHandle();
}

int32_t TTabControl::GetTabIndex() {
    HWND window = TabsWindow();
    return window ? int32_t(SendMessageW(window, TCM_GETCURSEL, 0, 0)) : -1;
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so setting the index in code does not reach Change.
// Callers who want the event call it themselves.
void TTabControl::SetTabIndex(int32_t index) {
    if (HWND window = TabsWindow()) SendMessageW(window, TCM_SETCURSEL, WPARAM(index), 0);
}

void TTabControl::Change() { OnChange(this); }

void TTabControl::TabsChanged() {
    if (Updating) return;
    if (WindowHandle) {
        ++RowLayouts;
        // Sending the present size makes the window lay out its rows again. The size is packed
        // into 16-bit words, so a negative one is raised to 0; -1 would otherwise arrive as 65535.
        SendMessageW(WindowHandle, WM_SIZE, 0, MAKELPARAM(WORD(std::max(Width, 0)), WORD(std::max(Height, 0))));
    }
    Realign();
}

void TTabControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_TABCONTROLW);
    // WS_CLIPCHILDREN keeps the tab window from painting over the controls inside it.
    params.Style |= WS_CLIPCHILDREN | TCS_FOCUSNEVER | TCS_MULTILINE | TCS_HOTTRACK;
    params.WindowClass.style = (params.WindowClass.style & ~(CS_HREDRAW | CS_VREDRAW)) | CS_DBLCLKS;
}

// The parked list is detached from SavedTabs before the refill and deleted after it. WindowHandle
// is already set, so InsertW and PutObject go to the window, and the update holds back the layout
// until the last tab is in.
void TTabControl::CreateWnd() {
    TWinControl::CreateWnd();
    if (!WindowHandle || !SavedTabs) return;
    TStringList* parked = SavedTabs;
    SavedTabs = nullptr;
    Tabs->BeginUpdate();
    for (int32_t i = 0; i < parked->GetCount(); ++i) {
        Tabs->InsertW(i, parked->GetW(i));
        if (void* object = parked->GetObject(i)) Tabs->PutObject(i, object);
    }
    Tabs->EndUpdate();
    delete parked;
}

// The tabs must be read before the inherited call, while the window can still answer. The new list
// replaces any older one, and an empty control parks nothing.
void TTabControl::DestroyWnd() {
    if (WindowHandle) {
        const int32_t count = Tabs->GetCount();
        if (count > 0) {
            auto* parked = new TStringList();
            parked->Wide = 1;
            for (int32_t i = 0; i < count; ++i) parked->AddObjectW(Tabs->GetW(i), Tabs->GetObject(i));
            delete SavedTabs;
            SavedTabs = parked;
        }
    }
    TWinControl::DestroyWnd();
}

// The rectangle passed in is replaced: TCM_ADJUSTRECT with FALSE turns the client area into the
// space left by the tab rows. Without a window the whole client area is used.
void TTabControl::AlignControls(TControl* control, RECT& rect) {
    rect = GetClientRect();
    if (WindowHandle) SendMessageW(WindowHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
    rect.top += 2;
    TWinControl::AlignControls(control, rect);
}

void TTabControl::WMDestroyTabs(TMessage& m) {
    if (WindowHandle) {
        // Takes the focus away while this window or a child of it holds it, before the window
        // goes.
        const HWND focus = GetFocus();
        if (focus && (focus == WindowHandle || IsChild(WindowHandle, focus))) ::SetFocus(nullptr);
    }
    TWinControl::WMDestroy(m);
}

void TTabControl::WMSizeTabs(TMessage& m) {
    TWinControl::WMSize(m);
    // CreateParams removed the redraw styles, so the full repaint after a resize is asked for
    // here.
    if (WindowHandle) RedrawWindow(WindowHandle, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void TTabControl::FMFontChangedTabs(TMessage& m) {
    TWinControl::FMFontChanged(m);
    if (WindowHandle) Perform(WM_SIZE, 0, 0);
}

void TTabControl::FMSysColorChange(TMessage& m) {
    if ((State & csLoading) || !WindowHandle) return;
    // Passes the change on to the native tab procedure under its system message number, or to the
    // default procedure when none is stored.
    m.Result = CallWindowProcW(DefWndProc ? DefWndProc : &DefWindowProcW, WindowHandle, WM_SYSCOLORCHANGE, m.WParam,
                               m.LParam);
}

void TTabControl::FNNotify(TMessage& m) {
    const auto* header = reinterpret_cast<const NMHDR*>(m.LParam);
    // The window reports this after the user has picked a tab, so GetTabIndex already gives the
    // new one when Change runs.
    if (header && header->code == TCN_SELCHANGE) Change();
}

const TMessageTable& TTabControl::Messages() {
    using C = TTabControl;
    static const TMessageTable table(
            &TWinControl::Messages(),
            {On<&C::WMDestroyTabs>(WM_DESTROY), On<&C::WMSizeTabs>(WM_SIZE), On<&C::FMFontChangedTabs>(FM_FONTCHANGED),
             On<&C::FMSysColorChange>(FM_SYSCOLORCHANGE), On<&C::FNNotify>(FN_BASE + WM_NOTIFY)});
    return table;
}

// ---------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    SetAlign(alClient);
    ControlStyle |= csAcceptsControls | csParentBackground;
    // A sheet starts hidden; ChangeActivePage shows it when it becomes the active page.
    Visible = false;
}

// Takes the sheet out of Pages and removes its tab, so the page control keeps no pointer to it.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

int32_t TTabSheet::PageIndex() const {
    if (!PageControl) return -1;
    const auto& pages = PageControl->Pages;
    const auto at = std::find(pages.begin(), pages.end(), this);
    return at == pages.end() ? -1 : int32_t(at - pages.begin());
}

// Counts the earlier pages that show a tab. With pages A, B and C and B's tab hidden, A gives 0, B
// gives -1 and C gives 1, although C's PageIndex is 2.
int32_t TTabSheet::TabIndex() const {
    if (!TabShowing || !PageControl) return -1;
    int32_t index = 0;
    for (TTabSheet* page : PageControl->Pages) {
        if (page == this) return index;
        if (page->TabShowing) ++index;
    }
    return -1;
}

// Leaving comes before joining. The tab goes first, because RemoveTab needs both PageControl and
// the sheet's place in Pages; ActivePage is cleared so that it does not point to a sheet that has
// left.
void TTabSheet::SetPageControl(TPageControl* pageControl) {
    if (PageControl == pageControl) return;
    if (PageControl) {
        TPageControl* old = PageControl;
        if (TabShowing) RemoveTab();
        if (old->ActivePage == this) old->ActivePage = nullptr;
        std::erase(old->Pages, this);
        PageControl = nullptr;
    }
    if (!pageControl) return;
    SetParent(pageControl);
    // The sheet must be in Pages and PageControl set before ShowTab, which finds the tab's index
    // through them.
    pageControl->Pages.push_back(this);
    PageControl = pageControl;
    if (TabVisible) ShowTab();
}

void TTabSheet::ShowTab() {
    if (TabShowing || !PageControl) return;
    // Set before TabIndex is asked, which returns -1 for a sheet without a tab.
    TabShowing = true;
    const int32_t index = TabIndex();
    PageControl->Tabs->InsertW(index, GetWideText());
    // The pointer must be in place before UpdateActivePage, which reads the sheet back from the
    // selected tab.
    PageControl->Tabs->PutObject(index, this);
    PageControl->UpdateActivePage();
}

void TTabSheet::RemoveTab() {
    if (!TabShowing || !PageControl) return;
    // The index is taken while TabShowing is still true; afterwards it would be -1.
    const int32_t index = TabIndex();
    PageControl->Tabs->Delete(index);
    TabShowing = false;
    PageControl->UpdateActivePage();
}

void TTabSheet::SetTabVisible(bool value) {
    if (TabVisible == value) return;
    TabVisible = value;
    if (value)
        ShowTab();
    else
        RemoveTab();
}

void TTabSheet::ReadState(TReader* reader) {
    // Joins the page control before the inherited reading starts. Another kind of reader parent
    // leaves the membership unchanged.
    if (auto* pages = dynamic_cast<TPageControl*>(reader->ReaderParent)) SetPageControl(pages);
    TWinControl::ReadState(reader);
}

void TTabSheet::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTabSheet::FMTextChangedSheet(TMessage&) {
    // The tab holds its own copy of the caption, so a change is written there as well.
    if (TabShowing && PageControl) PageControl->Tabs->PutW(TabIndex(), GetWideText());
}

const TMessageTable& TTabSheet::Messages() {
    using C = TTabSheet;
    static const TMessageTable table(&TWinControl::Messages(), {On<&C::FMTextChangedSheet>(FM_TEXTCHANGED)});
    return table;
}

// ---------------------------------------------------------------- TPageControl

TPageControl::TPageControl(TComponent* owner) : TTabControl(owner) { ControlStyle = csOpaque | csDoubleClicks; }

// Clearing each sheet's back pointer makes its later SetPageControl(nullptr) return at once, so it
// does not reach into a destroyed page control.
TPageControl::~TPageControl() {
    for (auto it = Pages.rbegin(); it != Pages.rend(); ++it) (*it)->PageControl = nullptr;
    Pages.clear();
    ActivePage = nullptr;
}

// A sheet of another page control is ignored. Null, or a sheet without a tab, gives index -1 and
// leaves no tab selected. Setting the index raises no Change, so this does not loop back through
// UpdateActivePage.
void TPageControl::SetActivePage(TTabSheet* sheet) {
    if (sheet && sheet->PageControl != this) return;
    ChangeActivePage(sheet);
    SetTabIndex(sheet ? sheet->TabIndex() : -1);
}

void TPageControl::ChangeActivePage(TTabSheet* sheet) {
    if (ActivePage == sheet) return;
    TTabSheet* old = ActivePage;
    auto* form = dynamic_cast<TForm*>(FormOfControl(this));
    // If the form's active control lies inside the old page, the page itself takes its place,
    // which marks that the focus has to move on.
    if (form && old && form->GetActiveControl() && old->ContainsControl(form->GetActiveControl()))
        form->SetActiveControl(old);
    // The new sheet is shown before the old one is hidden, so that it can take the focus.
    if (sheet) {
        sheet->BringToFront();
        sheet->SetVisible(true);
    }
    if (form && old && form->GetActiveControl() == old) {
        // The focus leaves the old page before that is hidden; the page control takes it when
        // there is no sheet able to.
        if (sheet && sheet->CanFocus())
            form->SetActiveControl(sheet);
        else
            form->SetActiveControl(this);
    }
    if (old) old->SetVisible(false);
    ActivePage = sheet;
    // If the sheet itself became active, SelectNext moves on to a control within it.
    if (form && sheet && form->GetActiveControl() == sheet) sheet->SelectNext(nullptr, true, true);
}

void TPageControl::UpdateActivePage() {
    const int32_t index = GetTabIndex();
    // With no tab selected, or no window, the index is -1 and the active page stays.
    if (index >= 0) SetActivePage(static_cast<TTabSheet*>(Tabs->GetObject(index)));
}

// The page is switched first, so an OnChange handler sees the new ActivePage.
void TPageControl::Change() {
    UpdateActivePage();
    TTabControl::Change();
}

// A key is down when GetKeyState is negative. Anything but Ctrl+Tab goes on through FMBroadcast;
// Ctrl+Tab counts as handled even when there are no pages.
void TPageControl::FMDialogKeyPages(TMessage& m) {
    if (MessageKey(m) != VK_TAB || GetKeyState(VK_CONTROL) >= 0) {
        FMBroadcast(m);
        return;
    }
    m.Result = 1;
    const int32_t count = PageCount();
    if (count == 0) return;
    const bool forward = GetKeyState(VK_SHIFT) >= 0;
    // Without an active page the start is chosen so that the first step lands on an end: with 3
    // pages, forward starts at 2 and reaches 0, backward starts at 0 and reaches 2.
    int32_t at = ActivePage ? ActivePage->PageIndex() : (forward ? count - 1 : 0);
    // Wraps at both ends and skips pages with TabVisible false. At most count steps are made, so
    // the loop ends even if no page qualifies, and it may come back to the active page, which
    // needs no change.
    for (int32_t step = 0; step < count; ++step) {
        at = forward ? (at + 1) % count : (at + count - 1) % count;
        TTabSheet* page = Pages[size_t(at)];
        if (!page->TabVisible) continue;
        if (page != ActivePage) {
            // Selecting the tab in code sends no notification, so Change is called by hand to
            // switch the page and raise OnChange.
            SetTabIndex(page->TabIndex());
            Change();
        }
        return;
    }
}

const TMessageTable& TPageControl::Messages() {
    using C = TPageControl;
    static const TMessageTable table(&TTabControl::Messages(), {On<&C::FMDialogKeyPages>(FM_DIALOGKEY)});
    return table;
}

// ---------------------------------------------------------------- class information

namespace {
template <class T>
TComponent* MakeTab(TComponent* owner) {
    return new T(owner);
}

TPropInfo ActivePageProperty() {
    TPropInfo p;
    p.Name = "ActivePage";
    p.Kind = TPropKind::Component;
    p.SetComponent = [](TPersistent* o, TComponent* c) {
        // A component that is not a tab sheet becomes null here, which clears the active page.
        if (auto* pages = dynamic_cast<TPageControl*>(o)) pages->SetActivePage(dynamic_cast<TTabSheet*>(c));
    };
    return p;
}
}  // namespace

const TClassInfo& TTabControl::ClassInfo() {
    static const TPropInfo props[] = {
            ObjectField<&TTabControl::Tabs>("Tabs"),
            EventField<&TTabControl::OnChange>("OnChange"),
    };
    static const TClassInfo info{"TTabControl", &TWinControl::ClassInfo(), props, {}, {}, &MakeTab<TTabControl>};
    return info;
}

const TClassInfo& TTabSheet::ClassInfo() {
    // The property goes through the setter rather than the field, so that its value also adds or
    // removes the tab.
    static const TPropInfo props[] = {
            OrdinalSetter<&TTabSheet::SetTabVisibleProperty>("TabVisible", TPropKind::Enumeration, &kBooleanEnum),
    };
    static const TClassInfo info{"TTabSheet", &TWinControl::ClassInfo(), props, {}, {}, &MakeTab<TTabSheet>};
    return info;
}

const TClassInfo& TPageControl::ClassInfo() {
    static const TPropInfo props[] = {ActivePageProperty()};
    static const TClassInfo info{"TPageControl", &TTabControl::ClassInfo(), props, {}, {}, &MakeTab<TPageControl>};
    return info;
}

}  // namespace vlx
