/*
 * Parses the program's arguments into one process-wide record and turns that record back into
 * arguments for a restart. SetCommandLine fills a fresh local record and moves it over the shared
 * one at the end, so a second call replaces the first completely. Switches set or cleared through
 * CommandLineSwitches after parsing therefore take part in what BuildCommandArguments returns.
 */
#include "foundation/command_line.h"

#include <array>

#include "foundation/unicode.h"

namespace vlx {

namespace {

// The position of a name is its switch number, so the order must match the kSwitch constants.
constexpr std::array<std::string_view, kSwitchCount> kSwitchNames = {"p",   "pt",  "npd", "n",  "r",   "m",
                                                                     "dls", "dss", "fs",  "ui", "sfn", "uilp"};

// The printer name of "pt" is this argument (counting the program as 0).
constexpr size_t kPrinterArgument = 3;

TCommandLineSwitches& State() {
    static TCommandLineSwitches state;
    return state;
}

// The switch named by an argument that begins with "-" or "/", or -1. Only
// ASCII letters are lowered: every switch name is ASCII.
int32_t SwitchOf(std::u16string_view argument) {
    std::string name;
    for (char16_t c : argument.substr(1)) {
        // Without this test the cast below would cut U+0170 down to 0x70 and read it as "p".
        if (c >= 0x80) return -1;
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    for (int32_t i = kSwitchCount - 1; i >= 0; --i)
        if (kSwitchNames[size_t(i)] == name) return i;
    return -1;
}

}  // namespace

std::string_view SwitchName(int32_t switchNumber) {
    return switchNumber >= 0 && switchNumber < kSwitchCount ? kSwitchNames[size_t(switchNumber)] : std::string_view();
}

bool TCommandLineSwitches::Has(int32_t switchNumber) const {
    // The range test has to come first, because shifting by a negative count or by 32 and more is
    // undefined.
    return switchNumber >= 0 && switchNumber < kSwitchCount && (Bits & (uint32_t(1) << switchNumber)) != 0;
}

void TCommandLineSwitches::Set(int32_t switchNumber) {
    if (switchNumber >= 0 && switchNumber < kSwitchCount) Bits |= uint32_t(1) << switchNumber;
}

void TCommandLineSwitches::Clear(int32_t switchNumber) {
    if (switchNumber >= 0 && switchNumber < kSwitchCount) Bits &= ~(uint32_t(1) << switchNumber);
}

const std::u16string* TCommandLineSwitches::Value(int32_t switchNumber) const {
    if (switchNumber == kSwitchSettingsFile) return &SettingsFile;
    if (switchNumber == kSwitchUiLanguagePack) return &UiLanguagePack;
    return nullptr;
}

TCommandLineSwitches& CommandLineSwitches() { return State(); }

void SetCommandLine(const std::vector<std::u16string>& arguments) {
    TCommandLineSwitches state;
    if (!arguments.empty()) state.ProgramFile = arguments[0];
    // The text field of the local record that waits for its value, or null when no switch is
    // waiting.
    std::u16string* pending = nullptr;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        if (argument.empty()) continue;
        // An absolute path begins with "/" too: it is a switch only when
        // the rest names one ("/sfn"), else an ordinary argument.
        const int32_t s = argument[0] == u'-' || argument[0] == u'/' ? SwitchOf(argument) : -1;
        if (s >= 0 || argument[0] == u'-') {
            // After "-sfn -x a.ini" the settings file stays empty and a.ini becomes a file
            // argument.
            pending = nullptr;
            if (s < 0) continue;
            state.Set(s);
            if (s == kSwitchSettingsFile) pending = &state.SettingsFile;
            if (s == kSwitchUiLanguagePack) pending = &state.UiLanguagePack;
            continue;
        }
        if (pending) {
            *pending = argument;
            pending = nullptr;
        } else if (state.Has(kSwitchPrintTo) && i == kPrinterArgument && !state.FileArguments.empty()) {
            // In "prog -pt a.txt lp" the file is argument 2 and lp, argument 3, names the printer.
            // In "prog -npd -pt a.txt lp" argument 3 is a.txt with no file before it, so both
            // become files.
            state.PrinterName = argument;
        } else {
            state.FileArguments.push_back(argument);
        }
    }
    // Decided after the loop because "p" may follow the files: "a.txt -p" still gives 2.
    if (!state.FileArguments.empty()) state.StartupMode = !state.PrinterName.empty() || state.Has(kSwitchPrint) ? 2 : 1;
    State() = std::move(state);
}

void SetCommandLine(int argc, const char* const* argv) {
    std::vector<std::u16string> arguments;
    // Stops at a null entry even when argc promises more; a null argv gives an empty record.
    for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.push_back(Utf8ToUtf16(argv[i]));
    SetCommandLine(arguments);
}

std::vector<std::u16string> BuildCommandArguments() {
    const TCommandLineSwitches& state = State();
    // Files go first, so that none can follow a "-sfn" or "-uilp" written without a value and be
    // read back as that value.
    std::vector<std::u16string> arguments = state.FileArguments;
    for (int32_t i = 0; i < kSwitchCount; ++i) {
        if (!state.Has(i)) continue;
        arguments.push_back(u"-" + Utf8ToUtf16(kSwitchNames[size_t(i)]));
        const std::u16string* value = state.Value(i);
        if (value && !value->empty()) arguments.push_back(*value);
    }
    return arguments;
}

}  // namespace vlx
