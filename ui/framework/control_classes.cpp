#include "ui/framework/control_classes.h"

#include <array>
#include <string_view>

#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"

namespace vlx {

namespace {

constexpr std::string_view kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};

template <class T>
TComponent* Make(TComponent* owner) {
    return new T(owner);
}

}  // namespace

const TEnumInfo kAlignEnum{kAlignNames};

const TClassInfo& TControl::ClassInfo() {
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
            EventField<&TControl::OnClick>("OnClick"),
            EventField<&TControl::OnDblClick>("OnDblClick"),
            EventField<&TControl::OnMouseDown>("OnMouseDown"),
            EventField<&TControl::OnMouseMove>("OnMouseMove"),
            EventField<&TControl::OnMouseUp>("OnMouseUp"),
    };
    static const TClassInfo info{"TControl", &TComponent::ClassInfo(), props};
    return info;
}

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
    static const TClassInfo info{"TGraphicControl", &TControl::ClassInfo(), {}, {}, {}, &Make<TGraphicControl>};
    return info;
}

const TClassInfo& TCustomControl::ClassInfo() {
    static const TClassInfo info{"TCustomControl", &TWinControl::ClassInfo(), {}, {}, {}, &Make<TCustomControl>};
    return info;
}

const TClassInfo& THintWindow::ClassInfo() {
    static const TClassInfo info{"THintWindow", &TCustomControl::ClassInfo(), {}, {}, {}, &Make<THintWindow>};
    return info;
}

void RegisterFrameworkClasses() {
    static const TClassInfo* const classes[] = {&TGraphicControl::ClassInfo(), &TCustomControl::ClassInfo(),
                                                &THintWindow::ClassInfo(),     &TScrollBox::ClassInfo(),
                                                &TForm::ClassInfo(),           &TMainMenu::ClassInfo(),
                                                &TPopupMenu::ClassInfo(),      &TMenuItem::ClassInfo()};
    RegisterFormClasses(classes);
}

}  // namespace vlx
