/*
 * Parses argument lists into the process-wide switch state and checks the result, then turns that
 * state back into arguments for a new start. Each parse replaces the state of the one before, so
 * cases can follow one another without a reset between them. Both tests finish by parsing an empty
 * command line, which leaves no switches behind for other tests.
 */
#include "foundation/command_line.h"

#include <gtest/gtest.h>

namespace vlx {
namespace {

TEST(CommandLine, SwitchesValuesFilesAndMode) {
    const struct {
        const char* Name;
        std::vector<std::u16string> Arguments;
        // One bit per switch, set even when the value is missing: "-sfn" sets bit 10 although the
        // unknown "-zz" drops its value. The twelve switches together give 0xFFF.
        uint32_t Bits;
        std::u16string SettingsFile;
        std::u16string UiLanguagePack;
        std::vector<std::u16string> Files;
        // Filled when "-pt" is given and argument 3, counting the program as 0, is a plain
        // argument with a file before it. In "-pt -n a.rtf" argument 3 is the first file, so it is
        // opened and no printer is set.
        std::u16string Printer;
        // 0 starts with no file, 1 opens files and 2 prints them. "-p" without a file stays at 0.
        uint8_t Mode;
    } cases[] = {
            {"nothing", {u"vellumix"}, 0, u"", u"", {}, u"", 0},
            {"files to open",
             {u"vellumix", u"a.rtf", u"/home/u/b c.rtf"},
             0,
             u"",
             u"",
             {u"a.rtf", u"/home/u/b c.rtf"},
             u"",
             1},
            {"values and case",
             {u"vellumix", u"-SFN", u"/tmp/s.ini", u"/uilp", u"de", u"-dss"},
             1u << 10 | 1u << 11 | 1u << 7,
             u"/tmp/s.ini",
             u"de",
             {},
             u"",
             0},
            {"an unknown switch drops a pending value",
             {u"vellumix", u"-sfn", u"-zz", u"x.rtf"},
             1u << 10,
             u"",
             u"",
             {u"x.rtf"},
             u"",
             1},
            {"a switch drops a pending value",
             {u"vellumix", u"-uilp", u"-m", u"fr"},
             1u << 11 | 1u << 5,
             u"",
             u"",
             {u"fr"},
             u"",
             1},
            {"print", {u"vellumix", u"-p", u"a.rtf"}, 1, u"", u"", {u"a.rtf"}, u"", 2},
            {"print to a printer",
             {u"vellumix", u"-pt", u"a.rtf", u"Office Printer", u"b.rtf"},
             2,
             u"",
             u"",
             {u"a.rtf", u"b.rtf"},
             u"Office Printer",
             2},
            {"the printer is argument 3",
             {u"vellumix", u"a.rtf", u"-pt", u"Office"},
             2,
             u"",
             u"",
             {u"a.rtf"},
             u"Office",
             2},
            {"a printer needs a file before it",
             {u"vellumix", u"-pt", u"-n", u"a.rtf"},
             2 | 8,
             u"",
             u"",
             {u"a.rtf"},
             u"",
             1},
            {"every switch",
             {u"vellumix", u"-p", u"-pt", u"-npd", u"-n", u"-r", u"-m", u"-dls", u"-dss", u"-fs", u"-ui", u"-sfn",
              u"-uilp", u"", u"-"},
             0xFFF,
             u"",
             u"",
             {},
             u"",
             0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetCommandLine(c.Arguments);
        const TCommandLineSwitches& s = CommandLineSwitches();
        // The first argument is the program itself and does not count as a file.
        EXPECT_EQ(s.ProgramFile, u"vellumix");
        EXPECT_EQ(s.Bits, c.Bits);
        EXPECT_EQ(s.SettingsFile, c.SettingsFile);
        EXPECT_EQ(s.UiLanguagePack, c.UiLanguagePack);
        EXPECT_EQ(s.FileArguments, c.Files);
        EXPECT_EQ(s.PrinterName, c.Printer);
        EXPECT_EQ(s.StartupMode, c.Mode);
    }
    SetCommandLine({});
}

TEST(CommandLine, ArgumentsToStartAgain) {
    // The bytes are UTF-8 and must come back as UTF-16. "/UILP" is written with a slash and in
    // capitals to show that the rebuilt switch is "-uilp".
    const char* argv[] = {"vellumix", "/UILP", "pt-BR", "d\xC3\xA9j\xC3\xA0 vu.rtf", "-fs", "-pt", "Printer", "-sfn"};
    SetCommandLine(int(std::size(argv)), argv);
    // The program name is left out and plain arguments come first. Switches follow in the order of
    // their bits, not as typed, with a value directly after its switch.
    EXPECT_EQ(BuildCommandArguments(), (std::vector<std::u16string>{u"d\u00e9j\u00e0 vu.rtf", u"Printer", u"-pt",
                                                                    u"-fs", u"-sfn", u"-uilp", u"pt-BR"}));
    TCommandLineSwitches& s = CommandLineSwitches();
    s.Clear(kSwitchUiLanguagePack);
    EXPECT_FALSE(s.Has(kSwitchUiLanguagePack));
    // Names go by switch number, so a cleared switch still has one; the count itself is past the
    // end and gives an empty name.
    EXPECT_EQ(SwitchName(kSwitchUiLanguagePack), "uilp");
    EXPECT_EQ(SwitchName(kSwitchCount), "");
    SetCommandLine(0, nullptr);
    EXPECT_EQ(CommandLineSwitches().Bits, 0u);
    EXPECT_TRUE(BuildCommandArguments().empty());
}

}  // namespace
}  // namespace vlx
