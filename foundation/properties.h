#pragma once
// Run-time tables of the classes that appear in forms: each class publishes
// its properties by name with typed accessors, and a form class its event
// handlers and component fields by name. The form reader sets properties
// through them, finds handlers by name (never by address) and keeps the
// owner's component fields current. Names compare without regard to ASCII
// case, and a class's own tables are searched before its parents'.
//
// The class registry lists the classes that form data may create, by name.

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "foundation/component.h"

namespace vlx {

// The value names of an enumeration, in ordinal order (Boolean is False,
// True).
struct TEnumInfo {
    std::span<const std::string_view> Names;
};

extern const TEnumInfo kBooleanEnum;

// The ordinal of a value name (letters compared without case); -1 when the
// enumeration has no such value.
int32_t EnumValueOf(const TEnumInfo& type, std::string_view name);

// An event: a handler of the form that holds it, called with Args. Empty
// until the reader (or code) sets it.
template <class... Args>
struct TEvent {
    using TCode = void (TObject::*)(Args...);
    TCode Code = nullptr;
    TObject* Data = nullptr;

    explicit operator bool() const { return Code && Data; }
    void operator()(Args... args) const {
        if (Code && Data) (Data->*Code)(args...);
    }
};
using TNotifyMethod = TEvent<TObject*>;

// One event handler of a form class's method table.
class TMethodInfo {
public:
    // Handler<&TMyForm::OkClick>("OkClick").
    template <auto Method>
    static TMethodInfo Handler(std::string_view name);

    std::string_view Name;
    const std::type_info* Signature = nullptr;  // the TEvent type the handler fits
    // Sets *event, a TEvent of that type, to the handler called on root.
    void (*Bind)(void* event, TObject* root) = nullptr;
};

// One published component field of a form class, kept pointing at the
// owned component of the same name.
struct TFieldInfo {
    // Field<&TMyForm::OkButton>("OkButton").
    template <auto Member>
    static TFieldInfo Field(std::string_view name);

    std::string_view Name;
    TComponent* (*Get)(TPersistent* owner) = nullptr;
    // Stores component, or nothing when it is not of the field's class.
    void (*Set)(TPersistent* owner, TComponent* component) = nullptr;
};

enum class TPropKind : uint8_t {
    Integer,      // 8, 16 or 32 bits
    Enumeration,  // an ordinal named by Enum (Boolean too)
    Set,          // bits 0..31 named by the element enumeration Enum
    Component,    // a reference to another component of the form, by name
    Object,       // an owned object reached through dotted paths (Items.Strings)
    Event,        // a handler of the form, by name
    String,       // 8-bit text
};

// One published property with its typed accessors; only those of its kind
// are set.
struct TPropInfo {
    std::string_view Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* Enum = nullptr;
    void (*SetOrdinal)(TPersistent*, int32_t) = nullptr;
    void (*SetString)(TPersistent*, std::string_view) = nullptr;
    TPersistent* (*GetObject)(TPersistent*) = nullptr;
    // Stores the component, or nil when it is not of the property's class.
    void (*SetComponent)(TPersistent*, TComponent*) = nullptr;
    // Stores the handler on root, or returns false when its signature is not
    // the event's.
    bool (*SetEvent)(TPersistent*, const TMethodInfo&, TObject* root) = nullptr;
};

// The tables of one class. Create is the virtual constructor of a class that
// form data may create (nullptr for the others).
struct TClassInfo {
    std::string_view Name;
    const TClassInfo* Parent = nullptr;
    std::span<const TPropInfo> Properties{};
    std::span<const TMethodInfo> Methods{};
    std::span<const TFieldInfo> Fields{};
    TComponent* (*Create)(TComponent* owner) = nullptr;
};

// Searches the class's property table, then its parents'; nullptr when
// absent.
const TPropInfo* FindPropertyInfo(const TClassInfo& type, std::string_view name);
const TMethodInfo* FindMethodInfo(const TClassInfo& type, std::string_view name);
const TFieldInfo* FindFieldInfo(const TClassInfo& type, std::string_view name);

// ------------------------------------------------------- class registry

// Adds classes that form data may create (a class of the same name is
// replaced). The window framework registers its controls at start-up.
void RegisterFormClasses(std::span<const TClassInfo* const> classes);
// The registered class of that name (letters compared without case), or
// nullptr.
const TClassInfo* FindFormClass(std::string_view name);

// ------------------------------------------------------- table builders

namespace props_detail {

template <class T>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class T>
struct MethodOf;
template <class C, class... Args>
struct MethodOf<void (C::*)(Args...)> {
    using Class = C;
    using Event = TEvent<Args...>;
};

template <class C>
C* As(TPersistent* object) {
    return static_cast<C*>(object);
}

}  // namespace props_detail

// An integer, enumeration or set property kept in a field.
template <auto Member>
TPropInfo OrdinalField(std::string_view name, TPropKind kind = TPropKind::Integer, const TEnumInfo* type = nullptr) {
    using M = props_detail::MemberOf<decltype(Member)>;
    using C = typename M::Class;
    using T = typename M::Type;
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.Enum = type;
    p.SetOrdinal = [](TPersistent* o, int32_t v) { props_detail::As<C>(o)->*Member = static_cast<T>(v); };
    return p;
}

// An integer, enumeration or set property written through a method.
template <auto Setter>
TPropInfo OrdinalSetter(std::string_view name, TPropKind kind = TPropKind::Integer, const TEnumInfo* type = nullptr) {
    using C = typename props_detail::MethodOf<decltype(Setter)>::Class;
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.Enum = type;
    p.SetOrdinal = [](TPersistent* o, int32_t v) { (props_detail::As<C>(o)->*Setter)(v); };
    return p;
}

// A text property kept in a std::string field.
template <auto Member>
TPropInfo StringField(std::string_view name) {
    using C = typename props_detail::MemberOf<decltype(Member)>::Class;
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::String;
    p.SetString = [](TPersistent* o, std::string_view v) { props_detail::As<C>(o)->*Member = v; };
    return p;
}

// A text property written through a method taking std::string_view.
template <auto Setter>
TPropInfo StringSetter(std::string_view name) {
    using C = typename props_detail::MethodOf<decltype(Setter)>::Class;
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::String;
    p.SetString = [](TPersistent* o, std::string_view v) { (props_detail::As<C>(o)->*Setter)(v); };
    return p;
}

// A reference to another component, kept in a pointer field.
template <auto Member>
TPropInfo ComponentField(std::string_view name) {
    using M = props_detail::MemberOf<decltype(Member)>;
    using C = typename M::Class;
    using T = std::remove_pointer_t<typename M::Type>;
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::Component;
    p.SetComponent = [](TPersistent* o, TComponent* c) { props_detail::As<C>(o)->*Member = dynamic_cast<T*>(c); };
    return p;
}

// An object the instance owns, reached by paths (Items.Strings); the member
// is a pointer or the object itself.
template <auto Member>
TPropInfo ObjectField(std::string_view name) {
    using M = props_detail::MemberOf<decltype(Member)>;
    using C = typename M::Class;
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::Object;
    p.GetObject = [](TPersistent* o) -> TPersistent* {
        if constexpr (std::is_pointer_v<typename M::Type>)
            return props_detail::As<C>(o)->*Member;
        else
            return &(props_detail::As<C>(o)->*Member);
    };
    return p;
}

// An event kept in a TEvent field.
template <auto Member>
TPropInfo EventField(std::string_view name) {
    using M = props_detail::MemberOf<decltype(Member)>;
    using C = typename M::Class;
    using E = typename M::Type;
    TPropInfo p;
    p.Name = name;
    p.Kind = TPropKind::Event;
    p.SetEvent = [](TPersistent* o, const TMethodInfo& handler, TObject* root) {
        E& event = props_detail::As<C>(o)->*Member;
        if (!handler.Bind) {
            event = E{};
            return true;
        }
        if (*handler.Signature != typeid(E)) return false;
        handler.Bind(&event, root);
        return true;
    };
    return p;
}

template <auto Method>
TMethodInfo TMethodInfo::Handler(std::string_view name) {
    using E = typename props_detail::MethodOf<decltype(Method)>::Event;
    TMethodInfo m;
    m.Name = name;
    m.Signature = &typeid(E);
    m.Bind = [](void* event, TObject* root) {
        auto* e = static_cast<E*>(event);
        // The handler is a method of the form's class, called on the form.
        e->Code = static_cast<typename E::TCode>(Method);
        e->Data = root;
    };
    return m;
}

template <auto Member>
TFieldInfo TFieldInfo::Field(std::string_view name) {
    using M = props_detail::MemberOf<decltype(Member)>;
    using C = typename M::Class;
    using T = std::remove_pointer_t<typename M::Type>;
    TFieldInfo f;
    f.Name = name;
    f.Get = [](TPersistent* o) -> TComponent* { return props_detail::As<C>(o)->*Member; };
    f.Set = [](TPersistent* o, TComponent* c) { props_detail::As<C>(o)->*Member = dynamic_cast<T*>(c); };
    return f;
}

}  // namespace vlx
