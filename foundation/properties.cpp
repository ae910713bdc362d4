/*
 * Finds properties, handlers, component fields and enumeration values by name, and keeps a sorted
 * registry of classes. The property, handler and field lookups share one linear walk from a class
 * up through its parents. The registry is searched by bisection instead, so adding and finding
 * must order names by the same comparison. It stores only pointers, so a registered TClassInfo
 * must outlive its use there.
 */
#include "foundation/properties.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vlx {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// Folds case exactly as SameName does, so two names are equal there when neither is less here; the
// registry relies on that.
bool NameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return UpperAscii(x) < UpperAscii(y); });
}

// The nearest class wins, so an entry hides a parent's entry of the same name. The result points
// into the class's own table, not into a copy.
template <class T, class Tables>
const T* FindInChain(const TClassInfo& type, std::string_view name, Tables tables) {
    for (const TClassInfo* c = &type; c; c = c->Parent)
        for (const T& entry : tables(*c))
            if (SameName(entry.Name, name)) return &entry;
    return nullptr;
}

constexpr std::string_view kBooleanNames[] = {"False", "True"};

// Sorted by name without case.
std::vector<const TClassInfo*>& Registry() {
    // Built on the first call, so registration during static initialization also finds it ready.
    static std::vector<const TClassInfo*> registry;
    return registry;
}

}  // namespace

const TEnumInfo kBooleanEnum{kBooleanNames};

int32_t EnumValueOf(const TEnumInfo& type, std::string_view name) {
    for (size_t i = 0; i < type.Names.size(); ++i)
        if (SameName(type.Names[i], name)) return static_cast<int32_t>(i);
    return -1;
}

const TPropInfo* FindPropertyInfo(const TClassInfo& type, std::string_view name) {
    return FindInChain<TPropInfo>(type, name, [](const TClassInfo& c) { return c.Properties; });
}

const TMethodInfo* FindMethodInfo(const TClassInfo& type, std::string_view name) {
    return FindInChain<TMethodInfo>(type, name, [](const TClassInfo& c) { return c.Methods; });
}

const TFieldInfo* FindFieldInfo(const TClassInfo& type, std::string_view name) {
    return FindInChain<TFieldInfo>(type, name, [](const TClassInfo& c) { return c.Fields; });
}

void RegisterFormClasses(std::span<const TClassInfo* const> classes) {
    auto& registry = Registry();
    for (const TClassInfo* type : classes) {
        auto at = std::lower_bound(registry.begin(), registry.end(), type->Name,
                                   [](const TClassInfo* c, std::string_view n) { return NameLess(c->Name, n); });
        // The position is the first name not less than the new one, so an equal name can only be
        // here. Replacing it in place keeps names unique and the order intact: "TBUTTON" takes the
        // slot of "TButton".
        if (at != registry.end() && SameName((*at)->Name, type->Name))
            *at = type;
        else
            registry.insert(at, type);
    }
}

const TClassInfo* FindFormClass(std::string_view name) {
    const auto& registry = Registry();
    auto at = std::lower_bound(registry.begin(), registry.end(), name,
                               [](const TClassInfo* c, std::string_view n) { return NameLess(c->Name, n); });
    return at != registry.end() && SameName((*at)->Name, name) ? *at : nullptr;
}

}  // namespace vlx
