/*
 * Describes the framework's controls by name: a TClassInfo links a class to its parent's
 * description, its property table and, if it can be created by name, a factory. Each ClassInfo
 * builds its tables as local statics on the first call and calls the parent's ClassInfo while
 * doing so, so the chain is complete whichever class is asked first. A property entry ties a name
 * to a setter, a field, an object or an event, and a class lists only what it adds to its
 * ancestors. RegisterFrameworkClasses hands the creatable classes to RegisterFormClasses in one
 * call.
 */
#include "ui/framework/control_classes.h"

#include <array>
#include <string_view>

#include "ui/framework/combo_box.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/hot_key_edit.h"
#include "ui/framework/menus.h"
#include "ui/framework/range_controls.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/tab_controls.h"
#include "ui/framework/value_edit.h"

namespace vlx {

namespace {

// In all these arrays the position is the only link between a name and its value, since TEnumInfo
// gets nothing but the array. "alTop" stands at 1 and "alClient" at 5, so a new name must go where
// the enumeration has its value. The test for the four sides in TControl::SetAlign relies on the
// same order.
constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
// Three states, for the State property; Checked of the same control uses the boolean names
// instead.
constexpr std::string_view kCheckBoxStateNames[] = {"cbUnchecked", "cbChecked", "cbGrayed"};
constexpr std::string_view kScrollBarKindNames[] = {"sbHorizontal", "sbVertical"};
constexpr std::string_view kScrollStyleNames[] = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
constexpr std::string_view kListBoxStyleNames[] = {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"};
constexpr std::string_view kPanelBevelNames[] = {"bvNone", "bvLowered", "bvRaised"};
constexpr std::string_view kBevelShapeNames[] = {"bsBox", "bsFrame", "bsTopLine", "bsRect"};
// The property tables below keep the addresses of these objects, so they have to live as long as
// the program. The name arrays are constexpr and therefore ready before any of them is built.
const TEnumInfo kPanelBevelEnum{kPanelBevelNames};
const TEnumInfo kBevelShapeEnum{kBevelShapeNames};
const TEnumInfo kAlignmentEnum{kAlignmentNames};
const TEnumInfo kCheckBoxStateEnum{kCheckBoxStateNames};
const TEnumInfo kScrollBarKindEnum{kScrollBarKindNames};
const TEnumInfo kScrollStyleEnum{kScrollStyleNames};
const TEnumInfo kListBoxStyleEnum{kListBoxStyleNames};

// Each class gets its own instance with one common signature, so its address fits the factory slot
// of TClassInfo. The new object is passed to its owner through the constructor. A class used here
// needs a constructor that takes just the owner.
template <class T>
TComponent* Make(TComponent* owner) {
    return new T(owner);
}

// The control's pop-up menu, a component the form names.
TPropInfo PopupMenuProperty() {
    // Built by hand around SetPopupMenu, which also asks for notice of the menu's end. Writing the
    // field directly would leave a dangling pointer once the menu is destroyed.
    TPropInfo p;
    p.Name = "PopupMenu";
    p.Kind = TPropKind::Component;
    // The cast is unchecked. It holds because the entry stands only in TControl's table, which
    // serves TControl and its descendants.
    p.SetComponent = [](TPersistent* o, TComponent* menu) { static_cast<TControl*>(o)->SetPopupMenu(menu); };
    return p;
}

}  // namespace

// Stands outside the unnamed namespace, unlike the other enumerations, where a header's
// declaration can share it with other files.
const TEnumInfo kAlignEnum{kAlignNames};

// These properties apply to every control through the parent links. "Caption" and "Text" call the
// same setter, so they are two names for one text, and if both are given the later one wins. The
// position and size entries use the single setters and not SetBounds, because those mark the value
// in ScalingFlags for ChangeScale. Hint is written straight to its field, without a message to the
// control.
const TClassInfo& TControl::ClassInfo() {
    // Static like the info below it, so the table lives as long as the description that refers to
    // it.
    static const TPropInfo props[] = {
            OrdinalSetter<&TControl::SetAlignProperty>("Align", TPropKind::Enumeration, &kAlignEnum),
            StringSetter<&TControl::SetCaptionProperty>("Caption"),
            StringSetter<&TControl::SetCaptionProperty>("Text"),
            OrdinalSetter<&TControl::SetColorProperty>("Color"),
            OrdinalSetter<&TControl::SetEnabledProperty>("Enabled", TPropKind::Enumeration, &kBooleanEnum),
            ObjectField<&TControl::Font>("Font"),
            StringField<&TControl::Hint>("Hint"),
            OrdinalSetter<&TControl::SetLeft>("Left"),
            OrdinalSetter<&TControl::SetTop>("Top"),
            OrdinalSetter<&TControl::SetWidth>("Width"),
            OrdinalSetter<&TControl::SetHeight>("Height"),
            OrdinalSetter<&TControl::SetVisibleProperty>("Visible", TPropKind::Enumeration, &kBooleanEnum),
            PopupMenuProperty(),
            EventField<&TControl::OnClick>("OnClick"),
            EventField<&TControl::OnDblClick>("OnDblClick"),
            EventField<&TControl::OnMouseDown>("OnMouseDown"),
            EventField<&TControl::OnMouseMove>("OnMouseMove"),
            EventField<&TControl::OnMouseUp>("OnMouseUp"),
            EventField<&TControl::OnDragDrop>("OnDragDrop"),
            EventField<&TControl::OnDragOver>("OnDragOver"),
            EventField<&TControl::OnEndDrag>("OnEndDrag"),
    };
    // There is no factory here: TControl serves as an ancestor and is not created by name.
    static const TClassInfo info{"TControl", &TComponent::ClassInfo(), props};
    return info;
}

// Adds what needs a window of its own: the tab order, the focus events and the keyboard. Classes
// that descend from TGraphicControl do not get these entries. There is no factory, as for
// TControl.
const TClassInfo& TWinControl::ClassInfo() {
    static const TPropInfo props[] = {
            OrdinalSetter<&TWinControl::SetTabStopProperty>("TabStop", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TWinControl::SetTabOrderProperty>("TabOrder"),
            EventField<&TWinControl::OnEnter>("OnEnter"),
            EventField<&TWinControl::OnExit>("OnExit"),
            EventField<&TWinControl::OnKeyDown>("OnKeyDown"),
    };
    static const TClassInfo info{"TWinControl", &TControl::ClassInfo(), props};
    return info;
}

const TClassInfo& TGraphicControl::ClassInfo() {
    // The first empty braces mean no properties of its own, and the next two leave the slots
    // between at their defaults. They must stay, so that the factory lands in its own slot.
    static const TClassInfo info{"TGraphicControl", &TControl::ClassInfo(), {}, {}, {}, &Make<TGraphicControl>};
    return info;
}

const TClassInfo& TCustomControl::ClassInfo() {
    // Descends from TWinControl and so takes the tab and key entries, which TGraphicControl lacks.
    static const TClassInfo info{"TCustomControl", &TWinControl::ClassInfo(), {}, {}, {}, &Make<TCustomControl>};
    return info;
}

const TClassInfo& THintWindow::ClassInfo() {
    static const TClassInfo info{"THintWindow", &TCustomControl::ClassInfo(), {}, {}, {}, &Make<THintWindow>};
    return info;
}

// ---- the standard controls

const TClassInfo& TButtonControl::ClassInfo() {
    // Only the common ancestor of the buttons and check boxes. It has no factory and is missing
    // from the list in RegisterFrameworkClasses, but is reached through the parent link.
    static const TClassInfo info{"TButtonControl", &TWinControl::ClassInfo()};
    return info;
}

const TClassInfo& TButton::ClassInfo() {
    // Cancel and Default go through setters, so the button can act on the change. ModalResult is
    // written straight into its field and runs no code of the button.
    static const TPropInfo props[] = {
            OrdinalSetter<&TButton::SetCancelProperty>("Cancel", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TButton::SetDefaultProperty>("Default", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalField<&TButton::ModalResult>("ModalResult"),
    };
    static const TClassInfo info{"TButton", &TButtonControl::ClassInfo(), props, {}, {}, &Make<TButton>};
    return info;
}

const TClassInfo& TCheckRadBox::ClassInfo() {
    // Another ancestor without a factory. It declares no Checked entry, so the check box and the
    // radio button each list their own, bound to their own setter.
    static const TClassInfo info{"TCheckRadBox", &TButtonControl::ClassInfo()};
    return info;
}

const TClassInfo& TCheckBox::ClassInfo() {
    // Checked takes a boolean and State one of three names, which is the way to give cbGrayed.
    // AllowGrayed is a plain field and changes nothing by itself at the moment it is set.
    static const TPropInfo props[] = {
            OrdinalField<&TCheckBox::AllowGrayed>("AllowGrayed", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TCheckBox::SetCheckedProperty>("Checked", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TCheckBox::SetStateProperty>("State", TPropKind::Enumeration, &kCheckBoxStateEnum),
    };
    static const TClassInfo info{"TCheckBox", &TCheckRadBox::ClassInfo(), props, {}, {}, &Make<TCheckBox>};
    return info;
}

const TClassInfo& TColorCheckBox::ClassInfo() {
    // Differs from TCheckBox only in name and factory; its properties all come through the parent
    // link. The other entries with empty braces work the same way.
    static const TClassInfo info{"TColorCheckBox", &TCheckBox::ClassInfo(), {}, {}, {}, &Make<TColorCheckBox>};
    return info;
}

const TClassInfo& TRadioButton::ClassInfo() {
    static const TPropInfo props[] = {
            OrdinalSetter<&TRadioButton::SetCheckedProperty>("Checked", TPropKind::Enumeration, &kBooleanEnum),
    };
    static const TClassInfo info{"TRadioButton", &TCheckRadBox::ClassInfo(), props, {}, {}, &Make<TRadioButton>};
    return info;
}

const TClassInfo& TColorRadioButton::ClassInfo() {
    static const TClassInfo info{"TColorRadioButton", &TRadioButton::ClassInfo(), {}, {}, {}, &Make<TColorRadioButton>};
    return info;
}

const TClassInfo& TLabel::ClassInfo() {
    // The entry is made by a lambda that runs once. It has to stand before props, which copies it.
    static TPropInfo focusControl = [] {
        TPropInfo p;
        p.Name = "FocusControl";
        p.Kind = TPropKind::Component;
        p.SetComponent = [](TPersistent* o, TComponent* c) {
            // The checked cast turns a component that is no TWinControl into null, so the label
            // then gets no control to focus. The cast of the label itself is unchecked and relies
            // on the entry standing in TLabel's table.
            static_cast<TLabel*>(o)->SetFocusControl(dynamic_cast<TWinControl*>(c));
        };
        return p;
    }();
    static const TPropInfo props[] = {
            OrdinalSetter<&TLabel::SetAlignmentProperty>("Alignment", TPropKind::Enumeration, &kAlignmentEnum),
            OrdinalSetter<&TLabel::SetAutoSizeProperty>("AutoSize", TPropKind::Enumeration, &kBooleanEnum),
            focusControl,
    };
    // The parent is TWinControl and not TGraphicControl, so a label has the tab entries too.
    static const TClassInfo info{"TLabel", &TWinControl::ClassInfo(), props, {}, {}, &Make<TLabel>};
    return info;
}

const TClassInfo& TNonDlgLabel::ClassInfo() {
    static const TClassInfo info{"TNonDlgLabel", &TLabel::ClassInfo(), {}, {}, {}, &Make<TNonDlgLabel>};
    return info;
}

const TClassInfo& TGroupBox::ClassInfo() {
    static const TClassInfo info{"TGroupBox", &TCustomControl::ClassInfo(), {}, {}, {}, &Make<TGroupBox>};
    return info;
}

const TClassInfo& TScrollBar::ClassInfo() {
    // The range and the position go through setters, while the two step sizes are written straight
    // into fields. Each entry is set on its own, so the setters must cope with a moment in which
    // only some of the values have arrived.
    static const TPropInfo props[] = {
            OrdinalSetter<&TScrollBar::SetKindProperty>("Kind", TPropKind::Enumeration, &kScrollBarKindEnum),
            OrdinalField<&TScrollBar::LargeChange>("LargeChange"),
            OrdinalSetter<&TScrollBar::SetMaxProperty>("Max"),
            OrdinalSetter<&TScrollBar::SetMinProperty>("Min"),
            OrdinalSetter<&TScrollBar::SetPositionProperty>("Position"),
            OrdinalField<&TScrollBar::SmallChange>("SmallChange"),
            EventField<&TScrollBar::OnChange>("OnChange"),
    };
    static const TClassInfo info{"TScrollBar", &TWinControl::ClassInfo(), props, {}, {}, &Make<TScrollBar>};
    return info;
}

const TClassInfo& TScrollBar95::ClassInfo() {
    static const TClassInfo info{"TScrollBar95", &TScrollBar::ClassInfo(), {}, {}, {}, &Make<TScrollBar95>};
    return info;
}

const TClassInfo& TEdit::ClassInfo() {
    // The text itself is not listed here: it arrives through the "Text" entry of TControl.
    static const TPropInfo props[] = {
            OrdinalSetter<&TEdit::SetMaxLengthProperty>("MaxLength"),
            OrdinalSetter<&TEdit::SetReadOnlyProperty>("ReadOnly", TPropKind::Enumeration, &kBooleanEnum),
            EventField<&TEdit::OnChange>("OnChange"),
    };
    static const TClassInfo info{"TEdit", &TWinControl::ClassInfo(), props, {}, {}, &Make<TEdit>};
    return info;
}

const TClassInfo& TMemo::ClassInfo() {
    static const TPropInfo props[] = {
            OrdinalSetter<&TMemo::SetScrollBarsProperty>("ScrollBars", TPropKind::Enumeration, &kScrollStyleEnum),
    };
    // TEdit is the parent, so MaxLength, ReadOnly and OnChange hold for a memo as well and only
    // the scroll bars are added.
    static const TClassInfo info{"TMemo", &TEdit::ClassInfo(), props, {}, {}, &Make<TMemo>};
    return info;
}

const TClassInfo& TListBox::ClassInfo() {
    // Items is an object entry: it refers to an object held by the list box and not to a single
    // value. The two item events go with the owner-drawn names in kListBoxStyleNames.
    static const TPropInfo props[] = {
            OrdinalSetter<&TListBox::SetColumnsProperty>("Columns"),
            OrdinalSetter<&TListBox::SetExtendedSelectProperty>("ExtendedSelect", TPropKind::Enumeration,
                                                                &kBooleanEnum),
            OrdinalSetter<&TListBox::SetItemHeightProperty>("ItemHeight"),
            ObjectField<&TListBox::Items>("Items"),
            OrdinalSetter<&TListBox::SetMultiSelectProperty>("MultiSelect", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TListBox::SetSortedProperty>("Sorted", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TListBox::SetStyleProperty>("Style", TPropKind::Enumeration, &kListBoxStyleEnum),
            EventField<&TListBox::OnDrawItem>("OnDrawItem"),
            EventField<&TListBox::OnMeasureItem>("OnMeasureItem"),
    };
    static const TClassInfo info{"TListBox", &TWinControl::ClassInfo(), props, {}, {}, &Make<TListBox>};
    return info;
}

// ---- panels, images, bevels, paint boxes, speed buttons

const TClassInfo& TPanel::ClassInfo() {
    // The two bevels are given by name from one shared list. BorderStyle has no name list
    // attached, unlike them, and is handled as a plain ordinal.
    static const TPropInfo props[] = {
            OrdinalSetter<&TPanel::SetBevelInnerProperty>("BevelInner", TPropKind::Enumeration, &kPanelBevelEnum),
            OrdinalSetter<&TPanel::SetBevelOuterProperty>("BevelOuter", TPropKind::Enumeration, &kPanelBevelEnum),
            OrdinalSetter<&TPanel::SetBevelWidthProperty>("BevelWidth"),
            OrdinalSetter<&TPanel::SetBorderStyleProperty>("BorderStyle"),
            OrdinalSetter<&TPanel::SetBorderWidthProperty>("BorderWidth"),
    };
    static const TClassInfo info{"TPanel", &TCustomControl::ClassInfo(), props, {}, {}, &Make<TPanel>};
    return info;
}

const TClassInfo& TImage::ClassInfo() {
    // All four are booleans that go through setters, so a change can take effect on the image at
    // once.
    static const TPropInfo props[] = {
            OrdinalSetter<&TImage::SetAutoSizeProperty>("AutoSize", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TImage::SetCenterProperty>("Center", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TImage::SetStretchProperty>("Stretch", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TImage::SetTransparentProperty>("Transparent", TPropKind::Enumeration, &kBooleanEnum),
    };
    static const TClassInfo info{"TImage", &TGraphicControl::ClassInfo(), props, {}, {}, &Make<TImage>};
    return info;
}

const TClassInfo& TBevel::ClassInfo() {
    // Shape comes with a list of names and Style without one, so the two are not written in the
    // same way.
    static const TPropInfo props[] = {
            OrdinalSetter<&TBevel::SetShapeProperty>("Shape", TPropKind::Enumeration, &kBevelShapeEnum),
            OrdinalSetter<&TBevel::SetStyleProperty>("Style"),
    };
    static const TClassInfo info{"TBevel", &TGraphicControl::ClassInfo(), props, {}, {}, &Make<TBevel>};
    return info;
}

const TClassInfo& TPaintBox::ClassInfo() {
    // A single event is all it adds; the drawing is left to whoever handles OnPaint.
    static const TPropInfo props[] = {EventField<&TPaintBox::OnPaint>("OnPaint")};
    static const TClassInfo info{"TPaintBox", &TGraphicControl::ClassInfo(), props, {}, {}, &Make<TPaintBox>};
    return info;
}

const TClassInfo& TSpeedButton::ClassInfo() {
    static const TPropInfo props[] = {
            OrdinalSetter<&TSpeedButton::SetDownProperty>("Down", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TSpeedButton::SetFlatProperty>("Flat", TPropKind::Enumeration, &kBooleanEnum),
    };
    // The parent is TGraphicControl, so a speed button has no TabStop, TabOrder or focus events,
    // unlike TButton.
    static const TClassInfo info{"TSpeedButton", &TGraphicControl::ClassInfo(), props, {}, {}, &Make<TSpeedButton>};
    return info;
}

// A new control that is to be created by name needs a line here as well as a factory in its
// ClassInfo. Ancestors without a factory, such as TControl, TWinControl, TButtonControl and
// TCheckRadBox, are left out.
void RegisterFrameworkClasses() {
    // Filling the array calls each ClassInfo, so all these descriptions and their ancestors are
    // built on the first call. The array is static and stays valid after the function returns.
    static const TClassInfo* const classes[] = {&TGraphicControl::ClassInfo(),
                                                &TCustomControl::ClassInfo(),
                                                &THintWindow::ClassInfo(),
                                                &TScrollBox::ClassInfo(),
                                                &TForm::ClassInfo(),
                                                &TMainMenu::ClassInfo(),
                                                &TPopupMenu::ClassInfo(),
                                                &TMenuItem::ClassInfo(),
                                                &TButton::ClassInfo(),
                                                &TCheckBox::ClassInfo(),
                                                &TColorCheckBox::ClassInfo(),
                                                &TRadioButton::ClassInfo(),
                                                &TColorRadioButton::ClassInfo(),
                                                &TLabel::ClassInfo(),
                                                &TNonDlgLabel::ClassInfo(),
                                                &TGroupBox::ClassInfo(),
                                                &TScrollBar::ClassInfo(),
                                                &TScrollBar95::ClassInfo(),
                                                &TEdit::ClassInfo(),
                                                &TMemo::ClassInfo(),
                                                &TListBox::ClassInfo(),
                                                &TComboBox::ClassInfo(),
                                                &TTabControl::ClassInfo(),
                                                &TTabSheet::ClassInfo(),
                                                &TPageControl::ClassInfo(),
                                                &TTrackBar::ClassInfo(),
                                                &TProgressBar::ClassInfo(),
                                                &TUpDown::ClassInfo(),
                                                &TValEdit::ClassInfo(),
                                                &TUpDownEdit::ClassInfo(),
                                                &THotKey::ClassInfo(),
                                                &TPanel::ClassInfo(),
                                                &TImage::ClassInfo(),
                                                &TBevel::ClassInfo(),
                                                &TPaintBox::ClassInfo(),
                                                &TSpeedButton::ClassInfo()};
    RegisterFormClasses(classes);
}

}  // namespace vlx
