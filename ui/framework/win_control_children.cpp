// TWinControl: the lists of children, alignment, tab order and focus.

#include <algorithm>

#include "ui/framework/controls.h"
#include "ui/framework/framework_host.h"

namespace vlx {

namespace {

// Frees the vector together with its last item, so a null pointer is how an empty list looks.
// References and iterators into the list must not outlive that call.
template <class T>
void EraseFrom(std::vector<T*>*& list, T* item) {
    if (!list) return;
    auto at = std::find(list->begin(), list->end(), item);
    if (at != list->end()) list->erase(at);
    if (list->empty()) {
        delete list;
        list = nullptr;
    }
}

// Creates the vector on first use and adds at the end without looking for duplicates.
template <class T>
void Append(std::vector<T*>*& list, T* item) {
    if (!list) list = new std::vector<T*>();
    list->push_back(item);
}

}  // namespace

// ---------------------------------------------------------------- children

int32_t TWinControl::GetControlCount() const {
    return int32_t((Controls ? Controls->size() : 0) + (WinControls ? WinControls->size() : 0));
}

// Plain controls take the low indices and windowed ones follow: with 2 plain and 3 windowed
// children, index 3 is WinControls[1]. The caller keeps index within 0 to GetControlCount() - 1,
// since nothing here checks it.
TControl* TWinControl::GetControl(int32_t index) const {
    int32_t plain = Controls ? int32_t(Controls->size()) : 0;
    if (index < plain) return (*Controls)[size_t(index)];
    return (*WinControls)[size_t(index - plain)];
}

// FM_CONTROLLISTCHANGE goes out before the control is in a list, FM_CONTROLCHANGE once it is in
// place. RemoveControl sends the two in the opposite order.
void TWinControl::InsertControl(TControl* control) {
    Perform(FM_CONTROLLISTCHANGE, WPARAM(control), 1);
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed) {
        Append(WinControls, windowed);
        // A new windowed child goes to the end of TabList and so becomes last in the tab order.
        Append(TabList, windowed);
    } else {
        Append(Controls, control);
    }
    control->Parent = this;
    // A control still being read is linked in, but gets no colour notice, repaint or alignment
    // here.
    if (!(control->ControlState & cstReading)) {
        control->Perform(FM_PARENTCOLORCHANGED);
        if (windowed)
            UpdateControlState();
        else if (WindowHandle)
            control->Invalidate();
        AlignControl(control);
    }
    Perform(FM_CONTROLCHANGE, WPARAM(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
    Perform(FM_CONTROLCHANGE, WPARAM(control), 0);
    // During its own destruction a windowed control has already let go of
    // its focus and window; its TWinControl part may be gone by now.
    bool windowed = WinControls && std::find(WinControls->begin(), WinControls->end(), control) != WinControls->end();
    if (windowed) {
        auto* child = static_cast<TWinControl*>(control);
        // Focus is given up while the child still has its window and its Parent, through which
        // FormOfControl finds the form.
        child->RemoveFocusFromForm(true);
        child->DestroyHandle();
        EraseFrom(WinControls, child);
        EraseFrom(TabList, child);
    } else {
        if (WindowHandle) control->InvalidateControl(control->Visible, (control->ControlStyle & csOpaque) != 0);
        EraseFrom(Controls, control);
    }
    control->Parent = nullptr;
    Perform(FM_CONTROLLISTCHANGE, WPARAM(control), 0);
    // Runs after the child has left the lists, so that the pass no longer reserves space for it.
    Realign();
}

// The end of WinControls is the front. TabList is left alone, so the tab order does not follow the
// new stacking.
void TWinControl::BringToFront() {
    if (!Parent || !Parent->WinControls) return;
    auto& list = *Parent->WinControls;
    auto at = std::find(list.begin(), list.end(), this);
    if (at == list.end()) return;
    // Erases from the vector directly: for an only child, EraseFrom would delete the vector that
    // list refers to.
    list.erase(at);
    list.push_back(this);
    if (WindowHandle) SetWindowPos(WindowHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Climbs from control towards the root, so a control contains itself and null is contained
// nowhere.
bool TWinControl::ContainsControl(const TControl* control) const {
    for (; control; control = control->Parent)
        if (control == this) return true;
    return false;
}

// Looks at plain children only, last one first, so the later of two overlapping controls wins. The
// point is shifted into child coordinates: (50, 30) over a child at Left 40, Top 20 is tested as
// (10, 10).
TControl* TWinControl::ControlAtPos(POINT point, bool allowDisabled) {
    if (!Controls) return nullptr;
    for (auto it = Controls->rbegin(); it != Controls->rend(); ++it) {
        TControl* child = *it;
        POINT p{point.x - child->Left, point.y - child->Top};
        RECT client = child->GetClientRect();
        if (!PtInRect(&client, p) || !child->Visible || !(child->Enabled || allowDisabled)) continue;
        // A child that answers 0 lets the point through to the controls beneath it.
        if (child->Perform(FM_HITTEST, 0, PointToLParam(p.x, p.y)) != 0) return child;
    }
    return nullptr;
}

// ---------------------------------------------------------------- alignment

void TWinControl::DisableAlign() { ++AlignLevel; }

// Only the call that brings the level back to 0 runs the postponed pass, and an extra call does
// not push the level below 0.
void TWinControl::EnableAlign() {
    if (AlignLevel > 0) --AlignLevel;
    if (AlignLevel == 0 && (ControlState & cstAlignPending)) Realign();
}

// Without a window nothing is aligned or remembered. While alignment is disabled, a request only
// leaves cstAlignPending for EnableAlign to act on.
void TWinControl::AlignControl(TControl* control) {
    if (!WindowHandle) return;
    if (AlignLevel != 0) {
        ControlState |= cstAlignPending;
        return;
    }
    // Holds the level up during the pass, so that requests from the children being moved end at
    // the flag above instead of recursing.
    DisableAlign();
    RECT r = GetClientRect();
    try {
        AlignControls(control, r);
    } catch (...) {
        // Cleared before EnableAlign, which would otherwise start another pass while the exception
        // is on its way out.
        ControlState &= ~cstAlignPending;
        EnableAlign();
        throw;
    }
    // The children's own moves during this pass asked again: no second pass.
    ControlState &= ~cstAlignPending;
    EnableAlign();
}

namespace {

// Orders children from their edge inwards: of two alBottom children with lower edges at 100 and
// 80, the one at 100 comes first. Equal edges give false both ways, as stable_sort requires.
bool Precedes(const TControl* c, const TControl* e, TAlign align) {
    switch (align) {
        case alTop: return c->Top < e->Top;
        case alBottom: return c->Top + c->Height > e->Top + e->Height;
        case alLeft: return c->Left < e->Left;
        case alRight: return c->Left + c->Width > e->Left + e->Width;
        default: return false;
    }
}

// r is the space still free; each placed child takes its strip off it. With r.top 0 and an alTop
// child 30 high, the child sits at 0 and r.top becomes 30. Strips are not limited to what is left,
// so r can turn inside out; a child whose stretched size would be negative then keeps its own.
void PlaceAligned(TControl* c, TAlign align, RECT& r) {
    switch (align) {
        case alTop: {
            r.top += c->Height;
            int32_t w = r.right - r.left;
            c->SetBounds(r.left, r.top - c->Height, w < 0 ? c->Width : w, c->Height);
            break;
        }
        case alBottom: {
            r.bottom -= c->Height;
            int32_t w = r.right - r.left;
            c->SetBounds(r.left, r.bottom, w < 0 ? c->Width : w, c->Height);
            break;
        }
        case alLeft: {
            r.left += c->Width;
            int32_t h = r.bottom - r.top;
            c->SetBounds(r.left - c->Width, r.top, c->Width, h < 0 ? c->Height : h);
            break;
        }
        case alRight: {
            r.right -= c->Width;
            int32_t h = r.bottom - r.top;
            c->SetBounds(r.right, r.top, c->Width, h < 0 ? c->Height : h);
            break;
        }
        case alClient:
            // r is not reduced, so several alClient children share the same rectangle. With no
            // space left they keep their bounds.
            if (r.left < r.right && r.top < r.bottom) c->SetBoundsRect(r);
            break;
        default: break;
    }
}

}  // namespace

// The order of alignments decides who gets the corners: top and bottom span the full width, left
// and right the height between them, client the rest. In 300 by 200, a top of 20, a bottom of 30
// and a left of 50 leave the client 250 by 150.
void TWinControl::AlignControls(TControl* control, RECT& r) {
    // Read once for all passes, so children must not be removed while others are being placed.
    int32_t count = GetControlCount();
    bool anyAligned = false;
    for (int32_t i = 0; i < count && !anyAligned; ++i) anyAligned = GetControl(i)->Align != alNone;
    if (!anyAligned) return;
    std::vector<TControl*> deferred;
    std::vector<TControl*> pass;
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        pass.clear();
        if (control && control->Visible && control->Align == align) pass.push_back(control);
        for (int32_t i = 0; i < count; ++i) {
            TControl* child = GetControl(i);
            if (child->Align != align || !child->Visible || child == control) continue;
            // Children marked cstAlignLast wait until all five alignments are done. The control
            // that asked is exempt, as it joined pass above.
            if (child->ControlState & cstAlignLast) {
                auto at = std::find_if(deferred.begin(), deferred.end(),
                                       [&](const TControl* e) { return Precedes(child, e, align); });
                deferred.insert(at, child);
            } else {
                pass.push_back(child);
            }
        }
        // Each control goes before the first one it precedes: a stable sort,
        // so equals keep child order and the control that asked goes first.
        std::stable_sort(pass.begin(), pass.end(),
                         [align](const TControl* a, const TControl* b) { return Precedes(a, b, align); });
        for (TControl* child : pass) PlaceAligned(child, align, r);
    }
    for (TControl* child : deferred) PlaceAligned(child, child->Align, r);
}

// ---------------------------------------------------------------- tab order and focus

int32_t TWinControl::GetTabOrder() const {
    if (!Parent || !Parent->TabList) return -1;
    auto& list = *Parent->TabList;
    auto at = std::find(list.begin(), list.end(), this);
    return at == list.end() ? -1 : int32_t(at - list.begin());
}

// Erasing first makes value the final index: moving A to 2 in A, B, C, D gives B, C, D and then B,
// C, A, D.
void TWinControl::SetTabOrder(int32_t value) {
    int32_t current = GetTabOrder();
    if (current < 0) return;
    auto& list = *Parent->TabList;
    // The list holds at least this control, so the upper limit is never below 0. In a list of 4, a
    // value of 9 becomes 3.
    value = std::clamp(value, 0, int32_t(list.size()) - 1);
    if (value == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + value, this);
}

// While reading, siblings may still be absent, so the number is only stored; FixupTabList applies
// it later.
void TWinControl::SetTabOrderProperty(int32_t value) {
    if (ControlState & cstReading)
        TabOrder = value;
    else
        SetTabOrder(value);
}

// Sorts the stored TabOrder values into slots; values out of range are skipped, and of duplicates
// the later child wins. Going upwards matters: A, B, C wanting 2, 0, 1 become B, A, C, then B, C,
// A, and A already stands at 2.
void TWinControl::FixupTabList() {
    if (!WinControls) return;
    std::vector<TWinControl*> children = *WinControls;
    std::vector<TWinControl*> placed(children.size(), nullptr);
    for (TWinControl* child : children)
        if (child->TabOrder >= 0 && child->TabOrder < int32_t(placed.size())) placed[size_t(child->TabOrder)] = child;
    for (size_t j = 0; j < placed.size(); ++j)
        if (placed[j]) placed[j]->SetTabOrder(int32_t(j));
}

// Alignment requests made during reading are collected into one pass. The stored tab positions are
// applied only afterwards, when the children are in TabList.
void TWinControl::ReadState(TReader* reader) {
    DisableAlign();
    try {
        TControl::ReadState(reader);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
    FixupTabList();
    UpdateControlState();
}

void TWinControl::SetTabStop(bool value) {
    if (TabStop == value) return;
    TabStop = value;
    if (WindowHandle) {
        LONG style = GetWindowLongW(WindowHandle, GWL_STYLE);
        style = value ? (style | LONG(WS_TABSTOP)) : (style & ~LONG(WS_TABSTOP));
        SetWindowLongW(WindowHandle, GWL_STYLE, style);
    }
    Perform(FM_TABSTOPCHANGED);
}

// Lists each child directly before its own descendants, leaving out this control. Hidden and
// disabled ones are included; FindNextControl filters them.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
    if (!TabList) return;
    std::vector<TWinControl*> order = *TabList;
    for (TWinControl* child : order) {
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

// Climbs to the topmost parent and returns null unless the host recognises that one as a form.
TWinControl* FormOfControl(const TControl* control) {
    if (!control) return nullptr;
    const TControl* top = control;
    while (top->Parent) top = top->Parent;
    if (!FrameworkHost().IsForm(top)) return nullptr;
    return const_cast<TWinControl*>(dynamic_cast<const TWinControl*>(top));
}

// One hidden or disabled ancestor below the form is enough to refuse. The form's own state counts
// only when the form itself is asked.
bool TWinControl::CanFocus() {
    TWinControl* form = FormOfControl(this);
    if (!form) return false;
    if (form == this) return Visible && Enabled;
    for (TControl* c = this; c && c != form; c = c->Parent)
        if (!c->Visible || !c->Enabled) return false;
    return true;
}

bool TWinControl::Focused() const { return WindowHandle && GetFocus() == WindowHandle; }

void TWinControl::SetFocus() {
    if (Focused() || !CanFocus()) return;
    if (TWinControl* form = FormOfControl(this)) {
        FrameworkHost().FocusControl(form, this);
        return;
    }
    if (ParentWindow) ::SetFocus(GetHandle());
}

// Walks the flattened tab order as a ring. With 4 entries and current at 2, going forward tries 3,
// 0, 1 and lastly 2, so current itself can be the result.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent,
                                          bool editsOnly) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int32_t count = int32_t(list.size());
    auto found = std::find(list.begin(), list.end(), current);
    // When current is not listed, the start is chosen so that the first step lands on entry 0
    // going forward, or on the last entry going back.
    int32_t start = found != list.end() ? int32_t(found - list.begin()) : (goForward ? count - 1 : 0);
    int32_t i = start;
    do {
        if (goForward) {
            i = i + 1 == count ? 0 : i + 1;
        } else {
            if (i == 0) i = count;
            --i;
        }
        TWinControl* c = list[size_t(i)];
        if (c->CanFocus() && !(c->ControlStyle & csSkipTabSearch) && (!checkTabStop || c->TabStop) &&
            (!checkParent || c->Parent == this) && (!editsOnly || c->IsEditTarget()))
            return c;
    } while (i != start);
    return nullptr;
}

// Either tab stops at any depth are considered, or direct children whatever their TabStop.
void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop, false)) next->SetFocus();
}

// Prefers an edit target that is a tab stop, then accepts one that is not. It only returns the
// control and leaves the focus where it is.
TWinControl* TWinControl::SelectFirst() {
    TWinControl* form = FormOfControl(this);
    if (!form) return nullptr;
    TWinControl* found = form->FindNextControl(nullptr, true, true, false, true);
    return found ? found : form->FindNextControl(nullptr, true, false, false, true);
}

}  // namespace vlx
