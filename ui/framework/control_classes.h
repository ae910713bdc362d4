#pragma once
// The property tables of the control classes, and the one function that
// registers the classes form data may create (tests call it; the start-up's
// class registration calls it).

namespace vlx {

extern const struct TEnumInfo kAlignEnum;

// Registers the framework's creatable control classes with the class
// registry (foundation/properties.h); calling it again changes nothing.
void RegisterFrameworkClasses();

}  // namespace vlx
