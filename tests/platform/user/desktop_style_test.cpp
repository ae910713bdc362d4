/*
 * Checks how the dark style preference is derived from GTK_THEME and the GTK 3 settings file. The
 * fixture removes the variable and creates the settings folder, the tests then write their own
 * inputs, and the teardown restores the environment. Inputs change between calls within one test,
 * so DesktopPrefersDarkStyle has to read them anew on each call.
 */
#include "platform/user/desktop_style.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

// Sets GTK_THEME and the GTK 3 settings file for one test and puts both back.
class DesktopStyle : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* theme = std::getenv("GTK_THEME")) savedTheme = theme;
        unsetenv("GTK_THEME");
        // XDG_CONFIG_HOME must be set and name a scratch directory, because TearDown deletes the
        // whole gtk-3.0 folder below it.
        folder = fs::path(std::getenv("XDG_CONFIG_HOME")) / "gtk-3.0";
        fs::create_directories(folder);
    }
    void TearDown() override {
        if (savedTheme)
            setenv("GTK_THEME", savedTheme->c_str(), 1);
        else
            unsetenv("GTK_THEME");
        fs::remove_all(folder);
    }
    void WriteSettings(const std::string& text) { std::ofstream(folder / "settings.ini") << text; }

    // Empty if the variable was unset, which TearDown must tell apart from a variable set to an
    // empty string.
    std::optional<std::string> savedTheme;
    fs::path folder;
};

TEST_F(DesktopStyle, SettingsFileDecidesWithoutTheVariable) {
    const struct {
        const char* Settings;
        bool Dark;
    } cases[] = {
            {nullptr, false},
            {"[Settings]\ngtk-application-prefer-dark-theme=1\n", true},
            {"[Settings]\ngtk-application-prefer-dark-theme = true\n", true},
            {"[Settings]\ngtk-application-prefer-dark-theme=0\ngtk-theme-name=Adwaita\n", false},
            {"[Settings]\ngtk-theme-name=Adwaita-dark\n", true},
            // Keys of other sections do not count.
            {"[Other]\ngtk-application-prefer-dark-theme=1\n", false},
    };
    for (const auto& c : cases) {
        // Removes the previous case's file, so that a null Settings really tests a missing one.
        fs::remove(folder / "settings.ini");
        if (c.Settings) WriteSettings(c.Settings);
        EXPECT_EQ(platform::DesktopPrefersDarkStyle(), c.Dark) << (c.Settings ? c.Settings : "no file");
    }
}

TEST_F(DesktopStyle, ThemeVariableWins) {
    WriteSettings("[Settings]\ngtk-application-prefer-dark-theme=1\n");
    // A theme name without ":dark" gives the light style even though the file asks for dark.
    setenv("GTK_THEME", "Adwaita", 1);
    EXPECT_FALSE(platform::DesktopPrefersDarkStyle());
    setenv("GTK_THEME", "Adwaita:dark", 1);
    EXPECT_TRUE(platform::DesktopPrefersDarkStyle());
}

}  // namespace
}  // namespace vlx::test
