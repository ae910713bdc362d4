#pragma once
// The command line of the running program: the switches that change how it
// starts, where its settings come from and whether they are saved, the files
// it was asked to open or print, and the argument vector that starts it
// again.
//
// A switch is an argument that begins with "-" or "/" and whose rest, in
// lower case, names one ("-sfn", "/UILP"); an argument that begins with "/"
// and names none is a path. "sfn" and "uilp" take the next argument that is
// not a switch as their value ("-sfn /path/Vellumix.ini"); an unknown "-"
// switch is ignored and drops a pending value. With "pt", argument 3
// (counting the program as 0) is the printer name when a file came before
// it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// Switch numbers: bit i of TCommandLineSwitches::Bits is switch i.
inline constexpr int32_t kSwitchPrint = 0;             // "p": print the named files and quit
inline constexpr int32_t kSwitchPrintTo = 1;           // "pt": print on the named printer
inline constexpr int32_t kSwitchNoPrintDialog = 2;     // "npd": the print dialog confirms itself
inline constexpr int32_t kSwitchNoNewDocument = 3;     // "n": no new document at start-up
inline constexpr int32_t kSwitchRestore = 4;           // "r": the main window starts normal
inline constexpr int32_t kSwitchMaximise = 5;          // "m": the main window starts maximised
inline constexpr int32_t kSwitchDontLoadSettings = 6;  // "dls": defaults, no settings file read
inline constexpr int32_t kSwitchDontSaveSettings = 7;  // "dss": settings are not written
inline constexpr int32_t kSwitchFullScreen = 8;        // "fs": start in full screen
inline constexpr int32_t kSwitchUninstall = 9;         // "ui": the uninstall step
inline constexpr int32_t kSwitchSettingsFile = 10;     // "sfn" value: the settings file to use
inline constexpr int32_t kSwitchUiLanguagePack = 11;   // "uilp" value: the user-interface language
inline constexpr int32_t kSwitchCount = 12;

// The switch's name without its "-" ("sfn"); empty outside 0..11.
std::string_view SwitchName(int32_t switchNumber);

struct TCommandLineSwitches {
    std::u16string ProgramFile;
    std::vector<std::u16string> FileArguments;
    uint32_t Bits = 0;
    // The values of "sfn" and "uilp" (empty when none was given).
    std::u16string SettingsFile;
    std::u16string UiLanguagePack;
    std::u16string PrinterName;
    // 0 no file arguments, 1 files to open, 2 files to print.
    uint8_t StartupMode = 0;

    bool Has(int32_t switchNumber) const;
    void Set(int32_t switchNumber);
    void Clear(int32_t switchNumber);
    // The value of "sfn" or "uilp"; nullptr for the switches without one.
    const std::u16string* Value(int32_t switchNumber) const;
};

// The command line of this run (empty until SetCommandLine).
TCommandLineSwitches& CommandLineSwitches();

// Reads the process's arguments (argument 0 is the program) into
// CommandLineSwitches; main() calls it first.
void SetCommandLine(int argc, const char* const* argv);
// The same from arguments already in UTF-16.
void SetCommandLine(const std::vector<std::u16string>& arguments);

// The arguments (without the program) that start the program again with the
// same files and switches: each file, then "-name" for each switch given,
// followed by its value for "sfn" and "uilp". The printer name is left out.
std::vector<std::u16string> BuildCommandArguments();

}  // namespace vlx
