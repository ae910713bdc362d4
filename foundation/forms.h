#pragma once
// Forms: every dialog and window of the program is described by a text form
// file (resources/forms/<class name>.txt, compiled into the program) that is
// converted to binary form data and read into the new instance when a form
// class is created. A language pack may carry a translated text form
// ("Dialogs/<class name without its T>.txt"); it is read over the built-in
// form and may change only texts of the components that form has.
//
// Text form syntax:
//   object Name: TClassName
//     Property = value
//     Path.To.Property = value
//     object ChildName: TChildClass ... end
//   end
// Values: numbers (32-bit decimal), identifiers (True and False are
// Booleans), strings ('...' with '' for a quote, #13 for one byte, parts
// joined by "+" across lines), lists ( values ) and sets [ a, b ]. A ";"
// starts a comment to the end of the line.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vlx {

class TComponent;
class TMemory;
struct TClassInfo;

// The longest string value a text form may hold, and the largest text form
// file of a language pack.
inline constexpr int32_t kMaxFormString = 1 << 20;
inline constexpr int64_t kMaxFormTextSize = 8 << 20;

// Converts a text form to binary form data appended to out (which holds
// "TPF0" already when a whole stream is wanted). True on success; refuses
// malformed text, floating-point numbers and other value kinds, strings
// longer than kMaxFormString and nesting deeper than the reader accepts.
// On failure *errorLine (when given) is the line, from 1, where the text
// went wrong.
bool ConvertFormText(std::span<const uint8_t> text, TMemory& out, int32_t* errorLine = nullptr);

// The translated text form of a form class from the active language pack,
// converted into data (after "TPF0"). False when the pack has none, or it is
// too large or cannot be converted.
bool LoadTranslatedForm(std::string_view className, TMemory& data);

// The built-in text form of a class by its name; empty when the class has
// none.
using TFormSource = std::function<std::span<const uint8_t>(std::string_view className)>;
// The text form compiled into the program: the resource of type RT_RCDATA
// named by the class ("forms/<class name>.txt").
std::span<const uint8_t> EmbeddedForm(std::string_view className);

// Reads into instance the forms of its class and of each parent class below
// rootAncestor (parents first), each with the pack's translation read over
// it; then every component read gets Loaded. True when any class had a form.
// A built-in form that cannot be converted or read raises EReadError; a
// translation that cannot is left out.
bool LoadFormResources(TComponent* instance, const TClassInfo& rootAncestor,
                       const TFormSource& builtInForms = EmbeddedForm);

}  // namespace vlx
