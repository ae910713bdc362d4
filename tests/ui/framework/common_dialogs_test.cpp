// The framework's file and colour dialogs over the platform's dialogs: one
// and three files chosen, the type kept on Cancel, the size remembered and
// centred, the default extensions, the colour; dialog templates translated
// in language packs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/folders.h"
#include "foundation/language_packs.h"
#include "foundation/unicode.h"
#include "platform/dialogs/colour_dialog.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/dialog_api.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/common_dialogs.h"

namespace vlx::testing {
namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;

// Runs the file and colour dialogs modally while prepared steps act on them from inside, and reads
// translated dialog templates from text and from a language pack. A case hands its steps to Script
// before it calls Execute, which returns once a step has sent OK or Cancel; the results are then
// read from the dialog object. The steps work by window messages, with this helper sending the
// command a control would send to its dialog. The last chosen size lives in shared memory that the
// fixture resets, and the template cases change global folder settings and put them back.
void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class CommonDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps runs going on at the same time out of each other's
        // files.
        Folder = fs::temp_directory_path() / ("vlx-commondlg-" + std::to_string(getpid()));
        fs::create_directories(Folder);
        for (const char* name : {"a.rtf", "b.rtf", "c.rtf", "d.txt"}) std::ofstream(Folder / name) << "x";
        // The remembered size is shared by the dialogs in the process, so one case's size would
        // otherwise shape the next one's window.
        CommonDialogMemory() = TCommonDialogMemory{};
    }
    void TearDown() override {
        delete app;
        hl::PumpUntilIdle();
        fs::remove_all(Folder);
    }
    void Script(std::initializer_list<std::function<void(HWND)>> steps) { Steps.Run(steps); }
    std::u16string Path(const char* name) const { return Utf8ToUtf16((Folder / name).string()); }

    TApp* app = new TApp();
    TDialogSteps Steps;
    fs::path Folder;
};

void Select(HWND dialog, std::initializer_list<const char16_t*> names) {
    const HWND list = GetDlgItem(dialog, lst1);
    for (const char16_t* name : names) {
        // Starting at -1 searches the list from its first row, and the match must be the whole
        // name.
        const LRESULT row = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
        // LB_SETSEL adds the row to the selection, so several names can be picked one after
        // another.
        SendMessageW(list, LB_SETSEL, TRUE, row);
    }
    // Selecting by message does not notify the dialog, so the change is reported by hand.
    Command(dialog, lst1, LBN_SELCHANGE);
}

TEST_F(CommonDialogs, OneAndThreeFilesChosenGiveFullPaths) {
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Rich Text Format|*.rtf|All files|*.*";
    dialog.MultiSelect = true;
    // The trailing slash must not show up doubled in the chosen paths, which are compared in full
    // below.
    dialog.InitialDir = Utf8ToUtf16(Folder.string()) + u"/";
    Script({[](HWND d) {
        Select(d, {u"b.rtf"});
        Command(d, IDOK);
    }});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Files, std::vector<std::u16string>{Path("b.rtf")});
    EXPECT_EQ(dialog.FileName, Path("b.rtf"));
    // Execute used up the starting folder, so the second run has to find the files without it.
    EXPECT_TRUE(dialog.InitialDir.empty());

    // The next run starts in the chosen file's folder.
    Script({[](HWND d) {
        Select(d, {u"a.rtf", u"b.rtf", u"c.rtf"});
        Command(d, IDOK);
    }});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Files, (std::vector<std::u16string>{Path("a.rtf"), Path("b.rtf"), Path("c.rtf")}));
}

TEST_F(CommonDialogs, CancelAfterATypeChangeKeepsTheFilterIndex) {
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Rich Text Format|*.rtf|All files|*.*";
    dialog.InitialDir = Utf8ToUtf16(Folder.string());
    int32_t during = 0;
    Script({[&](HWND d) {
        // The combo box counts from 0 and FilterIndex from 1, so row 1 makes it 2. The selection
        // message alone would not tell the dialog, hence the command after it.
        SendDlgItemMessageW(d, cmb1, CB_SETCURSEL, 1, 0);
        Command(d, cmb1, CBN_SELCHANGE);
        // Read while the dialog is open, since Cancel puts the index back to 1.
        during = dialog.FilterIndex;
        Command(d, IDCANCEL);
    }});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(during, 2);
    EXPECT_EQ(dialog.FilterIndex, 1);
}

TEST_F(CommonDialogs, TheDialogReopensWithItsSizeCentredOnTheMonitor) {
    TSaveDialog dialog(nullptr);
    dialog.Filter = "Rich Text Format|*.rtf";
    dialog.InitialDir = Utf8ToUtf16(Folder.string());
    Script({[](HWND) {},
            [](HWND d) {
                // The zero position is ignored because of SWP_NOMOVE; only the size changes. On
                // the 1920 by 1080 monitor, 960 by 540 is 50 percent each way.
                SetWindowPos(d, nullptr, 0, 0, 960, 540, SWP_NOMOVE | SWP_NOZORDER);
                Command(d, IDCANCEL);
            }});
    EXPECT_FALSE(dialog.Execute());
    // The size is remembered although the dialog was cancelled, and as a share of the monitor, not
    // in pixels.
    EXPECT_EQ(CommonDialogMemory().WidthPercent, 50);
    EXPECT_EQ(CommonDialogMemory().HeightPercent, 50);
    RECT again{};
    Script({[](HWND) {},
            [&](HWND d) {
                GetWindowRect(d, &again);
                Command(d, IDCANCEL);
            }});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(again.right - again.left, 960);
    EXPECT_EQ(again.bottom - again.top, 540);
    // Centred, the window starts at 480 across and 270 down.
    EXPECT_EQ(again.left, (1920 - 960) / 2);
    EXPECT_EQ(again.top, (1080 - 540) / 2);
}

TEST_F(CommonDialogs, DefaultExtensionsAndTheSystemFilter) {
    // One extension comes from each type: the first pattern counts, so .docx is absent, and *.*
    // leaves a bare dot.
    EXPECT_EQ(DefaultExtensions("Rich Text|*.rtf|Word|*.doc;*.docx|All files|*.*"),
              (std::vector<std::u16string>{u".rtf", u".doc", u"."}));
    EXPECT_TRUE(DefaultExtensions("").empty());
    // The length is given because the literal holds null characters: A, null, three for the
    // pattern and two closing nulls make 7.
    EXPECT_EQ(SystemFilter("A|*.a"), std::u16string(u"A\0*.a\0\0", 7));
}

TEST_F(CommonDialogs, TheColourDialogAnswersTheChosenColour) {
    TColorDialog dialog(nullptr);
    dialog.Color = RGB(1, 2, 3);
    std::u16string red;
    Script({[&](HWND d) {
        char16_t b[8] = {};
        // The blue field is read before a swatch is clicked, so it shows 3, the blue part of
        // RGB(1, 2, 3).
        GetDlgItemTextW(d, platform::dialogs::COLOR_BLUE, b, 8);
        red = b;
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(platform::dialogs::kBasicSwatch, BN_CLICKED), 0);
        Command(d, IDOK);
    }});
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(red, u"3");
    EXPECT_EQ(dialog.Color, platform::dialogs::BasicColour(0));
}

TEST(TranslatedTemplates, LinesAreReadAndABadOneRejectsTheWholeText) {
    // The text mixes what the reader accepts: a byte order mark, a comment, an empty line, quoted
    // texts with a comma, both line endings, and numbers in decimal, 0x and $ form. The literal is
    // split before the e, which would otherwise be taken into the hex escape.
    const auto t = ParseTranslatedTemplate(
            "\xEF\xBB\xBF; the print dialog\n"
            "\"Print, now\", 200, 120\n"
            "\n"
            "\"&Copies:\", 7, 9, 40, 8, 0x50020000, 0, 1001, 0x82\r\n"
            "Dru\xC5\xBE"
            "e, 50, 7, 60, 12, $50010000, 512, 1002, 129\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Title, u"Print, now");
    EXPECT_EQ(t->Style, DWORD(0x90C820C4));
    EXPECT_EQ(t->Cx, 200);
    EXPECT_EQ(t->Cy, 120);
    // The text names no font, so the face is a placeholder that loading from a pack replaces.
    EXPECT_EQ(t->FaceName, u"%F");
    EXPECT_EQ(t->PointSize, 8);
    ASSERT_EQ(t->Items.size(), 2u);
    EXPECT_EQ(t->Items[0].Text.Name, u"&Copies:");
    EXPECT_EQ(t->Items[0].Style, DWORD(0x50020000));
    EXPECT_EQ(t->Items[0].Class.Ordinal, 0x82);
    EXPECT_EQ(t->Items[1].Text.Name, u"Dru\u017Ee");
    // A control line holds text, left, top, width, height, style, extended style, id and class, so
    // 512 is the seventh field.
    EXPECT_EQ(t->Items[1].ExStyle, 512u);
    EXPECT_EQ(t->Items[1].Id, 1002u);
    EXPECT_EQ(t->Items[1].X, 50);

    // A valid first line, so that the line added after it is what gets the text rejected.
    const std::string head = "Print, 200, 120\n";
    const std::string hundredsOfControls = [] {
        std::string s;
        // The loop includes its limit and so writes one control more than allowed; each line would
        // be accepted alone.
        for (size_t i = 0; i <= kMaxTranslatedControls; ++i) s += "a, 1, 1, 1, 1, 0, 0, 1, 128\n";
        return s;
    }();
    // The number limits differ by field: a width of 40000 is past the signed 16-bit 32767, an id
    // of 70000 past the unsigned 65535, and 0x1FFFFFFFF needs 33 bits.
    const struct {
        const char* Name;
        std::string Text;
    } rejected[] = {
            {"eight fields", head + "a, 1, 2, 3, 4, 0, 0, 1\n"},
            {"ten fields", head + "a, 1, 2, 3, 4, 0, 0, 1, 128, 9\n"},
            {"-1", head + "a, 1, 2, 3, 4, -1, 0, 1, 128\n"},
            {"not a number", head + "a, 1, 2, x3, 4, 0, 0, 1, 128\n"},
            {"a width past 16 bits", "Print, 40000, 120\n"},
            {"a negative height", head + "a, 1, 2, 3, -4, 0, 0, 1, 128\n"},
            {"an id past 16 bits", head + "a, 1, 2, 3, 4, 0, 0, 70000, 128\n"},
            {"a style past 32 bits", head + "a, 1, 2, 3, 4, 0x1FFFFFFFF, 0, 1, 128\n"},
            {"too many controls", head + hundredsOfControls},
            {"a text too long", head + std::string(kMaxTranslatedText + 1, 'w') + ", 1, 2, 3, 4, 0, 0, 1, 128\n"},
            {"not UTF-8", head + "\xFF, 1, 2, 3, 4, 0, 0, 1, 128\n"},
            {"a bad first line", "Print, 200\n"},
            {"no lines", "; nothing\n\n"},
            {"too large", std::string(kMaxTranslatedTemplateBytes + 1, ';')},
    };
    for (const auto& r : rejected) EXPECT_FALSE(ParseTranslatedTemplate(r.Text)) << r.Name;
}

TEST(TranslatedTemplates, APacksTemplateGetsTheInterfaceFontAndARejectedOneNone) {
    const fs::path home = fs::temp_directory_path() / ("vlx-dlgtpl-" + std::to_string(getpid()));
    fs::create_directories(home / "Lang" / "Test" / "Dialogs");
    HomeFolderSetting = Utf8ToUtf16(home.string());
    // The folders have to be worked out afresh for the new home setting to count.
    ResetDataFolders();
    LangPackTestMode = true;
    std::ofstream(home / "Lang" / "Test" / "Dialogs" / "_PRINTX.txt")
            << "Print, 200, 120\nOK, 7, 9, 40, 14, 0, 0, 1, 128\n";
    // This control line has eight fields, the class missing, so the reader rejects the file.
    std::ofstream(home / "Lang" / "Test" / "Dialogs" / "_BROKEN.txt") << "Print, 200, 120\nOK, 7, 9, 40, 14, 0, 0, 1\n";

    HGLOBAL block = LoadDialogTemplate(u"PRINTX");
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    const auto t = platform::user::ReadDialogTemplate({bytes, GlobalSize(block)});
    // The loaded block belongs to the caller, who unlocks and frees it after reading.
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Title, u"Print");
    EXPECT_NE(t->FaceName, u"%F");
    EXPECT_FALSE(t->FaceName.empty());
    EXPECT_GT(t->PointSize, 0);
    ASSERT_EQ(t->Items.size(), 1u);
    EXPECT_EQ(t->Items[0].Text.Name, u"OK");
    // Rejected, and the program has no dialog resource of the name.
    EXPECT_EQ(LoadDialogTemplate(u"BROKEN"), nullptr);
    EXPECT_EQ(LoadDialogTemplate(u"MISSING"), nullptr);

    // These settings are global and would send later cases to a folder that is about to be
    // deleted.
    LangPackTestMode = false;
    HomeFolderSetting.clear();
    ResetDataFolders();
    fs::remove_all(home);
}

}  // namespace
}  // namespace vlx::testing
