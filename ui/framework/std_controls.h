/*
 * Declares control classes built on TWinControl and TCustomControl, where a subclass adjusts
 * window creation and adds its own message handlers to what it inherits. Messages find their
 * handlers through the table that the virtual MessageTable returns, and handlers, setters and
 * virtual hooks then work on the same public fields. The protected setters take a property as a
 * plain int32_t, narrow it and pass it to the typed setter where there is one. A field that has a
 * setter should be changed through it, because a direct write alters the field alone and leaves an
 * existing window as it was.
 */
#pragma once
// The standard controls: classes that wrap the window layer's own control
// windows ("BUTTON", "STATIC", "EDIT", "LISTBOX", "SCROLLBAR") and the
// painted group box. The window keeps the state that belongs to it (the
// text, the check mark, the items); the class keeps what it must restore
// when the window is made again.
//
// Buttons are created with the non-automatic styles: the class changes a
// check box's or radio button's state itself when the window reports a
// click, so code and the mouse take the same path and fire the same events.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/strings.h"
#include "platform/user/control_defs.h"
#include "platform/user/menu_defs.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"

namespace vlx {

// Declared ahead because TEdit and TListBoxStrings hold pointers to a list box before the class
// itself is defined.
class TListBox;

// ---------------------------------------------------------------- buttons
class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent* owner);

    static const TClassInfo& ClassInfo();
    // The virtual form answers for the object's real class, while the static one answers for the
    // class it is called on. A subclass that leaves out this override reports its parent's class
    // information.
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    // A subclass with handlers of its own needs this override as well as a static Messages().
    // Without it the object keeps using its parent's table and the new handlers are not found.
    const TMessageTable& MessageTable() const override { return Messages(); }

    void WndProc(TMessage& message) override;
    void WMEraseBkgnd(TMessage& m);
    void FNCtlColorStatic(TMessage& m);

    // True while a mouse click moves the focus to the button.
    bool Clicking = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // Default changes through this method, also when it comes in as a property, while Cancel is a
    // plain flag that is stored directly.
    void SetDefault(bool value);
    void Click() override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

    void WMEraseBkgndButton(TMessage& m);
    void FNCtlColorBtn(TMessage& m);
    void FNCommand(TMessage& m);
    void FMFocusChanged(TMessage& m);
    void FMDialogKey(TMessage& m);
    void FMDialogChar(TMessage& m);

    bool Default = false;
    bool Cancel = false;
    bool Active = false;  // shows the default-button frame now
    // The result this button stands for. The dialogs' button row gives mrOk to both OK and Apply
    // and mrCancel to Cancel.
    int32_t ModalResult = 0;

protected:
    // Any nonzero value counts as true, so 1 and -1 both make this the default button.
    void SetDefaultProperty(int32_t v) { SetDefault(v != 0); }
    void SetCancelProperty(int32_t v) { Cancel = v != 0; }
};

// The base of check boxes and radio buttons: sized to its caption.
class TCheckRadBox : public TButtonControl {
public:
    explicit TCheckRadBox(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void AdjustSize();
    void Loaded() override;
    void FMTextChanged(TMessage& m);
    void FMFontChangedBox(TMessage& m);
};

// The numbers matter: SetStateProperty accepts exactly 0 to 2 and casts them straight to this
// type, so a new state needs that range widened too.
enum TCheckBoxState : uint8_t { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

// The tri-state value of a grayed box.
inline constexpr int32_t kTriStateGrayed = INT32_MIN;

class TCheckBox : public TCheckRadBox {
public:
    explicit TCheckBox(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetState(TCheckBoxState value);
    // A grayed box reports false, the same as an unchecked one. Copying the state with
    // SetChecked(GetChecked()) therefore turns grayed into unchecked; use State or the tri-state
    // pair to carry all three values.
    bool GetChecked() const { return State == cbChecked; }
    // Reaches only two of the three states; cbGrayed has to be set through SetState or
    // SetTriState.
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    void Check() { SetChecked(true); }
    // 0 unchecked, 1 checked, kTriStateGrayed grayed.
    int32_t GetTriState() const;
    // Takes the same encoding that GetTriState returns. The grayed value is INT32_MIN, far from 0,
    // 1 and -1, so it cannot be mistaken for an ordinary boolean.
    void SetTriState(int32_t value);
    void Toggle();
    void Click() override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

    void FNCommand(TMessage& m);
    void FMDialogChar(TMessage& m);
    void WMSizeBox(TMessage& m);

    TCheckBoxState State = cbUnchecked;
    // The inline setters do not look at this flag: SetStateProperty(2) passes cbGrayed on to
    // SetState whether it is set or not.
    bool AllowGrayed = false;

protected:
    // The range is checked on the full integer, before the cast to an 8-bit enum. Values outside 0
    // to 2 become unchecked: 3 and -1 both give 0, and 257 does too, whereas a bare cast would
    // wrap it to 1 and check the box.
    void SetStateProperty(int32_t v) { SetState(TCheckBoxState(v < 0 || v > 2 ? 0 : v)); }
    void SetCheckedProperty(int32_t v) { SetChecked(v != 0); }
};

class TRadioButton : public TCheckRadBox {
public:
    explicit TRadioButton(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetChecked(bool value);
    void Check() { SetChecked(true); }
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

    void FNCommand(TMessage& m);
    void FMDialogChar(TMessage& m);

    // A radio button has no grayed state, so a bool is enough here where TCheckBox needs an enum.
    bool Checked = false;

protected:
    void SetCheckedProperty(int32_t v) { SetChecked(v != 0); }
};

// Check boxes and radio buttons drawn by the theme when one is active, so
// that the caption keeps the control's font colour.
class TColorCheckBox : public TCheckBox {
public:
    using TCheckBox::TCheckBox;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }
    void CreateParams(TCreateParams& params) override;
    // The state to draw is the inherited State; this class adds no fields, so nothing has to be
    // kept in step with the base.
    void FNDrawItem(TMessage& m);
};

// Derives from TRadioButton and shares no base with TColorCheckBox below TCheckRadBox. That is why
// it declares CreateParams and FNDrawItem again, and why a change to one class's declarations does
// not carry over to the other.
class TColorRadioButton : public TRadioButton {
public:
    using TRadioButton::TRadioButton;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }
    void CreateParams(TCreateParams& params) override;
    void FNDrawItem(TMessage& m);
};

// ---------------------------------------------------------------- labels, group boxes, scroll bars
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TLabel : public TWinControl {
public:
    explicit TLabel(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetAlignment(TAlignment value);
    void SetAutoSize(bool value);
    void SetFocusControl(TWinControl* control);
    void AdjustBounds();
    void Loaded() override;
    void Notification(TComponent* component, TComponentOperation operation) override;
    void CreateParams(TCreateParams& params) override;

    void FMTextChanged(TMessage& m);
    void FMFontChangedLabel(TMessage& m);
    void FMDialogChar(TMessage& m);
    void FNCtlColorStatic(TMessage& m);

    TAlignment Alignment = taLeftJustify;
    bool AutoSize = true;
    // A raw pointer, which keeps nothing alive. If the control can be destroyed before the label,
    // the pointer has to be cleared first, or it is left dangling.
    TWinControl* FocusControl = nullptr;

protected:
    // Out-of-range values fall back to left alignment: 2 gives taCenter, while 3 and -1 give
    // taLeftJustify.
    void SetAlignmentProperty(int32_t v) { SetAlignment(TAlignment(v < 0 || v > 2 ? 0 : v)); }
    void SetAutoSizeProperty(int32_t v) { SetAutoSize(v != 0); }
};

// A label that shows ampersands as they are.
class TNonDlgLabel : public TLabel {
public:
    using TLabel::TLabel;
    // There is no message table here, so the object goes on using TLabel's table and handlers.
    // What sets it apart is its class information and its window creation parameters.
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void CreateParams(TCreateParams& params) override;
};

// The caption's text without its mnemonic marks (a doubled ampersand leaves
// one).
std::u16string StripMnemonicMarks(std::u16string_view caption);

class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The rectangle comes by reference, so the override can change the area that its caller goes
    // on to use.
    void AlignControls(TControl* control, RECT& rect) override;
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void FMTextChanged(TMessage& m);
    void WMSizeGroup(TMessage& m);
};

enum TScrollBarKind : uint8_t { sbHorizontal = 0, sbVertical = 1 };
using TScrollEvent = TEvent<TObject*, int32_t, int32_t&>;

class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetKind(TScrollBarKind value);
    // The common path for position and range: SetPosition, SetMin and SetMax each change one value
    // and pass the other two as they stand. To change several together, call this once. On a new
    // bar, SetPosition(150) followed by SetMax(200) first arrives here as 150 with the old range
    // of 0 to 100, while SetParams(150, 0, 200) never pairs the new position with the old maximum.
    void SetParams(int32_t position, int32_t min, int32_t max);
    void SetPosition(int32_t value) { SetParams(value, Min, Max); }
    void SetMin(int32_t value) { SetParams(Position, value, Max); }
    void SetMax(int32_t value) { SetParams(Position, Min, value); }
    virtual void Change();
    // The position is passed by reference, as it is in TScrollEvent, so an override or an event
    // handler can replace the proposed value and not merely observe it.
    virtual void Scroll(int32_t code, int32_t& position);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

    void FNScroll(TMessage& m);
    void FNCtlColorScrollBar(TMessage& m);
    void WMEraseBkgndBar(TMessage& m);

    TScrollBarKind Kind = sbHorizontal;
    int32_t Position = 0;
    int32_t Min = 0;
    int32_t Max = 100;
    // Both steps are 16 bits wide, so at most 65535; assigning 65536 would wrap to 0 and leave no
    // step at all.
    uint16_t SmallChange = 1;
    uint16_t LargeChange = 1;
    TNotifyMethod OnChange;
    TScrollEvent OnScroll;

protected:
    // The clamped position a scroll code asks for, from Position.
    int32_t ScrollTarget(int32_t code, int32_t trackPosition) const;
    // Any nonzero value means vertical, so 2 is taken as sbVertical and not rejected.
    void SetKindProperty(int32_t v) { SetKind(v ? sbVertical : sbHorizontal); }
    void SetPositionProperty(int32_t v) { SetPosition(v); }
    void SetMinProperty(int32_t v) { SetMin(v); }
    void SetMaxProperty(int32_t v) { SetMax(v); }
};

// A scroll bar with a proportional thumb.
class TScrollBar95 : public TScrollBar {
public:
    using TScrollBar::TScrollBar;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }
    void SetPageSize(int32_t n);
    // A separate handler beside the inherited FNScroll. It is not an override, so which of the two
    // runs depends on the message table and not on a virtual call.
    void FNScroll95(TMessage& m);
    int32_t PageSize = 0;
};

// ---------------------------------------------------------------- edits
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetMaxLength(int32_t value);
    void SetReadOnly(bool value);
    // Emptying is an ordinary caption change to an empty text, so it takes the same route as any
    // other call of SetCaption.
    void Clear() { SetCaption({}); }
    void SelectAll();
    void ReplaceSel(std::u16string_view text);
    // Puts the caret at pos (-1: the end) with nothing selected.
    void SetCaretPos(int32_t pos);
    void TogglePasswordMode();
    // The selection's start and end.
    void GetSel(int32_t& start, int32_t& end);
    virtual void Change();
    virtual void ApplyMaxLength(int32_t length);
    void ApplyAutoHeight();
    // TMemo inherits this answer, and TListBox gives the same one for itself.
    bool IsEditTarget() const override { return true; }
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DefaultHandler(TMessage& message) override;

    void FNCommand(TMessage& m);
    void FMTextChanged(TMessage& m);
    void FMFontChangedEdit(TMessage& m);
    void FMEnterEdit(TMessage& m);
    void WMSetFont(TMessage& m);
    void WMCharEdit(TMessage& m);

    int32_t MaxLength = 0;
    bool PasswordMode = false;
    bool ReadOnly = false;
    bool AutoHeight = true;
    uint8_t Creating = 0;
    TNotifyMethod OnChange;
    bool AutoSelect = true;
    bool TruncatedHint = false;
    // Null means that no list is attached. The pointer is raw, so the edit does not keep the list
    // alive, and it must be reset before a linked list is destroyed.
    TListBox* LinkedListBox = nullptr;

protected:
    void SetMaxLengthProperty(int32_t v) { SetMaxLength(v); }
    void SetReadOnlyProperty(int32_t v) { SetReadOnly(v != 0); }
    // The linked list's navigation on a key of the edit; true when it took
    // the key.
    bool NavigateLinkedList(uint16_t key, TShiftState shift);
};

// The values are bits: ssHorizontal (1) combined with ssVertical (2) is ssBoth (3).
// SetScrollBarsProperty depends on this.
enum TScrollStyle : uint8_t { ssNone = 0, ssHorizontal = 1, ssVertical = 2, ssBoth = 3 };

class TMemo : public TEdit {
public:
    explicit TMemo(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void SetScrollBars(TScrollStyle value);
    void CreateParams(TCreateParams& params) override;
    void KeyPress(char16_t& key) override;
    void WMGetDlgCode(TMessage& m);

    TScrollStyle ScrollBars = ssNone;

protected:
    // Keeps the two low bits and does not fall back to 0 as the other enum properties do. Every
    // result is a valid style: 5 becomes ssHorizontal and -1 becomes ssBoth.
    void SetScrollBarsProperty(int32_t v) { SetScrollBars(TScrollStyle(v & 3)); }
};

// ---------------------------------------------------------------- list boxes
// The items of a list box, kept in its window (parked in the list box while
// it has none).
class TListBoxStrings final : public TStrings {
public:
    explicit TListBoxStrings(TListBox* listBox);

    int32_t GetCount() const override;
    std::u16string GetW(int32_t index) const override;
    void* GetObject(int32_t index) const override;
    void PutObject(int32_t index, void* object) override;
    void SetUpdateState(bool updating) override;
    int32_t AddW(std::u16string_view w) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void InsertW(int32_t index, std::u16string_view w) override;

    // The list box these strings belong to. Calls made through TStrings carry no list box, so the
    // object needs this pointer to find the window or the parked items.
    TListBox* ListBox;
};

enum TListBoxStyle : uint8_t { lbStandard = 0, lbOwnerDrawFixed = 1, lbOwnerDrawVariable = 2 };

// Owner-draw state bits (the window layer's ODS_* values).
using TOwnerDrawState = uint32_t;
using TDrawItemEvent = TEvent<TWinControl*, int32_t, RECT, TOwnerDrawState>;
using TMeasureItemEvent = TEvent<TWinControl*, int32_t, int32_t&>;

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // ---- index and selection
    int32_t GetItemIndex();
    void SetItemIndex(int32_t index);
    int32_t GetSelCount();
    bool GetSelected(int32_t index);
    void SetSelected(int32_t index, bool value);
    int32_t GetTopIndex();
    void SetTopIndex(int32_t index);
    // Goes through Items, so callers get one count whether the strings are in the window or
    // parked.
    int32_t GetCount() { return Items->GetCount(); }
    // For a list of VirtualData: the number of items.
    void SetVirtualCount(int32_t count);
    std::u16string GetSelectedText();
    std::string GetSelectedUtf8Text();
    void* GetSelectedObject();
    void SelectObject(void* object);
    void SelectObjectOrFirst(void* object);
    void SelectIndexOrFirst(int32_t index);

    // ---- geometry
    int32_t ItemAtPos(POINT point);
    void ItemRect(int32_t index, RECT& rect);
    int32_t RowAtCursor();
    int32_t TopIndexToShow(int32_t index);
    int32_t HeightForRows(int32_t rows);
    int32_t GetItemHeight();

    // ---- setters
    void SetColumns(int32_t value);
    void SetItemHeight(int32_t value);
    void SetStyle(TListBoxStyle value);
    void SetMultiSelect(bool value);
    void SetExtendedSelect(bool value);
    void SetSorted(bool value);
    // Items stays the same object and only its contents are assigned, so pointers to it remain
    // valid and the argument does not take its place.
    void SetItems(TStrings* items) { Items->Assign(items); }

    // ---- dynamic operations
    virtual void* GetItemData(int32_t index);
    virtual void SetItemData(int32_t index, void* data);
    virtual void DeleteString(int32_t index);
    virtual void SelectAll();
    // The rectangle is a copy, so an override may shrink or shift it while drawing without
    // affecting the caller.
    virtual void DrawItem(int32_t index, RECT rect, TOwnerDrawState state);
    // The height comes by reference: an override answers by writing to it, and leaving it alone
    // keeps the caller's value.
    virtual void MeasureItem(int32_t index, int32_t& height);
    bool IsEditTarget() const override { return true; }
    void Loaded() override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& message) override;

    // The window for the items, made on demand; nullptr while the list box
    // cannot have one (the items are then parked).
    HWND ItemsWindow();
    TStringList* ParkedItems();

    void FNCommand(TMessage& m);
    void FNDrawItem(TMessage& m);
    void FNMeasureItem(TMessage& m);
    void FNKeyDownList(TMessage& m);
    void WMLButtonDownList(TMessage& m);
    void WMMouseMoveList(TMessage& m);
    void WMSizeList(TMessage& m);

    // Typed as the concrete window-backed class, while SetItems accepts any TStrings as the
    // source.
    TListBoxStrings* Items = nullptr;
    TControlCanvas* Canvas = nullptr;
    int32_t Columns = 0;
    int32_t ItemHeight = 16;
    TListBoxStyle Style = lbStandard;
    bool MultiSelect = false;
    bool Sorted = false;
    bool ExtendedSelect = true;
    // Holds the strings while there is no window to keep them, and is null until then. Reach the
    // contents through Items, which works in both situations.
    TStringList* SavedItems = nullptr;
    int32_t SavedTopIndex = 0;
    // -1 stands for no selected item, because 0 is already the first one. MouseDownIndex starts at
    // -1 for the same reason.
    int32_t SavedItemIndex = -1;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    int32_t MouseDownIndex = -1;
    bool SelectAllOnCtrlA = false;
    bool TruncatedHint = false;
    bool EnterDblClick = false;
    bool NoFocusRect = false;
    bool NoIntegralHeight = false;
    // Goes together with SetVirtualCount, which supplies the number of items for such a list.
    bool VirtualData = false;

protected:
    void SetColumnsProperty(int32_t v) { SetColumns(v); }
    void SetItemHeightProperty(int32_t v) { SetItemHeight(v); }
    // Out-of-range values fall back to lbStandard, so 3 and -1 both give a list without owner
    // drawing.
    void SetStyleProperty(int32_t v) { SetStyle(TListBoxStyle(v < 0 || v > 2 ? 0 : v)); }
    void SetMultiSelectProperty(int32_t v) { SetMultiSelect(v != 0); }
    void SetExtendedSelectProperty(int32_t v) { SetExtendedSelect(v != 0); }
    void SetSortedProperty(int32_t v) { SetSorted(v != 0); }
    void SetItemIndexProperty(int32_t v) { SetItemIndex(v); }
    void ApplyColumnWidth();

private:
    // Private so that it changes through SetVirtualCount alone; code outside the class reads the
    // count from GetCount, which asks Items.
    int32_t virtualCount = 0;
};

}  // namespace vlx
