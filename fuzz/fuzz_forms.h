#pragma once
// A small form for the form fuzz targets: a root form class with a handler
// and a component field, and registered classes with a property of every
// kind, so that arbitrary form data reaches every path of the reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/component.h"
#include "foundation/exception.h"
#include "foundation/properties.h"
#include "foundation/streams.h"
#include "foundation/strings.h"

namespace vlx::fuzz_forms {

inline constexpr std::string_view kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline"};
inline const TEnumInfo kStyleEnum{kStyleNames};

class TFuzzControl : public TComponent {
public:
    using TComponent::TComponent;
    static const TClassInfo& ClassInfo() {
        static const TPropInfo props[] = {
                StringField<&TFuzzControl::Caption>("Caption"),
                OrdinalField<&TFuzzControl::Left>("Left"),
                OrdinalField<&TFuzzControl::Small>("Small"),
                OrdinalField<&TFuzzControl::Visible>("Visible", TPropKind::Enumeration, &kBooleanEnum),
                OrdinalField<&TFuzzControl::Style>("Style", TPropKind::Set, &kStyleEnum),
                ComponentField<&TFuzzControl::Buddy>("Buddy"),
                ObjectField<&TFuzzControl::Items>("Items"),
                EventField<&TFuzzControl::OnClick>("OnClick"),
        };
        static const TClassInfo info{
                .Name = "TFuzzControl",
                .Parent = &TComponent::ClassInfo(),
                .Properties = props,
                .Create = [](TComponent* owner) -> TComponent* { return new TFuzzControl(owner); }};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void SetParentComponent(TComponent* parent) override { Parent = parent; }

    TComponent* Parent = nullptr;
    std::string Caption;
    int32_t Left = 0;
    int8_t Small = 0;
    bool Visible = true;
    uint32_t Style = 0;
    TFuzzControl* Buddy = nullptr;
    TStringList Items;
    TNotifyMethod OnClick;
};

class TFuzzForm final : public TFuzzControl {
public:
    using TFuzzControl::TFuzzControl;
    static const TClassInfo& ClassInfo() {
        static const TMethodInfo methods[] = {TMethodInfo::Handler<&TFuzzForm::Click>("Click")};
        static const TFieldInfo fields[] = {TFieldInfo::Field<&TFuzzForm::First>("First")};
        static const TClassInfo info{
                .Name = "TFuzzForm", .Parent = &TFuzzControl::ClassInfo(), .Methods = methods, .Fields = fields};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void Click(TObject*) {}

    TFuzzControl* First = nullptr;
};

inline void RegisterClasses() {
    static const TClassInfo* const classes[] = {&TFuzzControl::ClassInfo()};
    RegisterFormClasses(classes);
}

// Reads data as a form into a fresh form, then a translation over it, and
// lets a registered root be created from it.
inline void ReadForms(const uint8_t* data, size_t size) {
    for (int pass = 0; pass < 3; ++pass) {
        TFuzzForm form(nullptr);
        TMemoryStream stream;
        stream.WriteBuffer(data, static_cast<int32_t>(size));
        stream.SetPosition(0);
        try {
            if (pass == 2) {
                delete stream.ReadComponent(nullptr);
                continue;
            }
            TReader reader(&stream, 4096);
            reader.TextOnly = pass == 1;
            reader.ReadForm(&form);
        } catch (const EReadError&) {}
    }
}

}  // namespace vlx::fuzz_forms
