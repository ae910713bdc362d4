/*
 * Checks the texts that belong to command numbers: names, hot keys and hints, from the packed
 * table that stores them to the finished hint with its markup. Tables are built from lines of the
 * form "number~text" and read back, then covered by override files. The menu files and default
 * bars are scanned for commands without a hint. Several tests change program-wide state, such as
 * the overrides, the portable flag or the active document, and put it back through a value scope
 * or a closing call.
 */
#include "ui/shell/command_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/document.h"
#include "foundation/folders.h"
#include "foundation/number_format.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/commands.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {
namespace {

// Reads four bytes, lowest first, on a machine of either byte order: 78 00 00 00 in hex gives 120.
// The cast to uint8_t keeps bytes above 7F from being sign-extended. The string must reach at
// least to at + 3.
uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

TEST(CommandNames, TablesAreInTheBinaryLayout) {
    // The lines are out of order, with a comment and a repeated number. Three entries must result,
    // sorted by number, and the first text given for 120 wins.
    const TCommandTextTable table =
            TCommandTextTable::FromText("3360~Paste\n120~Open\n; a comment\n3340~Copy\n120~Again\n");
    const std::string& data = table.Layout();
    ASSERT_EQ(Le32(data, 0), 3u);
    EXPECT_EQ(Le32(data, 4), 120u);
    EXPECT_EQ(Le32(data, 8), 3340u);
    EXPECT_EQ(Le32(data, 12), 3360u);
    // The count takes 4 bytes and the three numbers 12, so the words that locate the texts start
    // at 16 and the second one is at 20.
    const uint32_t word = Le32(data, 16 + 4);  // the second entry
    // The low 10 bits hold the length and the bits above them the offset from the start of the
    // data. A text in this layout can therefore have at most 1023 bytes.
    EXPECT_EQ(data.substr(word >> 10, word & 0x3FF), "Copy");
    EXPECT_EQ(table.Find(120), "Open");
    EXPECT_EQ(table.Find(121), "");
    // The built-in tables: every name the command handlers quote, a hint for
    // the commands of the default bars.
    EXPECT_GE(CommandNames().Count(), 557);
    EXPECT_GE(CommandHints().Count(), 150);
    for (int32_t id : {100, 120, 180, 3340, 3360, 9080, 12120, 212100, 212200, 209050, 150230, 100000})
        EXPECT_FALSE(CommandHints().Find(id).empty()) << id;
}

// Every command of the program's menus has its hint (separators,
// placeholders of run-time lists and items without a command excepted).
TEST(CommandNames, EveryMenuCommandHasAHint) {
    const std::filesystem::path menus = std::filesystem::path(VLX_TEST_DATA) / ".." / ".." / "resources" / "menus";
    ASSERT_TRUE(std::filesystem::exists(menus));
    int32_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(menus)) {
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            // Splits at the last tilde, so a tilde inside a caption stays part of the caption.
            const size_t tilde = line.rfind('~');
            if (line.find_first_not_of(' ') == std::string::npos || line[line.find_first_not_of(' ')] == ';' ||
                tilde == std::string::npos)
                continue;
            const std::string caption = line.substr(line.find_first_not_of(' '), tilde - line.find_first_not_of(' '));
            // Text that does not start with a number gives 0, and the next check skips it.
            const int32_t id = std::atoi(line.c_str() + tilde + 1);
            if (caption == "-" || id <= 0 || IsMenuPlaceholder(id) || id == 810) continue;
            EXPECT_FALSE(CommandHints().Find(id).empty()) << entry.path().filename() << ": " << line;
            ++checked;
        }
    }
    // Guards against passing because the folder was empty or its lines were not recognised.
    EXPECT_GT(checked, 400);
}

// Every command of the built-in bars of both layouts has its hint.
TEST(CommandNames, EveryCommandOfTheDefaultBarsHasAHint) {
    int32_t checked = 0;
    for (const bool classic : {false, true})
        for (int32_t bar = 0; bar < kCommandBarCount; ++bar)
            for (const int32_t id : DefaultBarList(bar, classic)) {
                if (id <= 0 || id == 150100 || id == 150101) continue;  // list marks, separators, row breaks
                EXPECT_FALSE(CommandHints().Find(id).empty()) << "bar " << bar << ": " << id;
                ++checked;
            }
    // The same guard for the bars: empty lists would otherwise pass without one hint being
    // checked.
    EXPECT_GT(checked, 200);
}

TEST(CommandNames, OverrideFiles) {
    // Naming kCommandTexts ties this table to the overrides of that kind, which Find prefers to
    // the table's own text.
    const TCommandTextTable table = TCommandTextTable::FromText("3340~Copy\n3360~Paste\n", kCommandTexts);
    TTextOverrides& overrides = LocalizedTextOverrides(kCommandTexts);
    struct TCase {
        std::string File;
        bool Valid;
        std::string Copy;
    };
    const std::string huge(5 * 1024 * 1024, 'x');
    // Spaces round the tilde, a comment after the text, a byte order mark, CRLF and lines with no
    // tilde are accepted. A bad or too large number, an empty text, invalid UTF-8 or an oversized
    // file rejects the whole file: after "33x0~Duplicate" the sound line for 3360 is not used
    // either.
    for (const TCase& c : {
                 TCase{"3340 ~ Duplicate ; renamed\n", true, "Duplicate"},
                 TCase{"\xEF\xBB\xBF"
                       "3340~Duplicate\r\n3360~Insert\nno tilde here\n",
                       true, "Duplicate"},
                 TCase{"3340~First\n3340~Second\n", true, "First"},
                 TCase{"33x0~Duplicate\n3360~Insert\n", false, "Copy"},
                 TCase{"3340~\n", false, "Copy"},
                 TCase{"~Text\n", false, "Copy"},
                 TCase{"3340~Dupli\xFF"
                       "cate\n",
                       false, "Copy"},
                 TCase{"99999999999~Big\n", false, "Copy"},
                 TCase{"3340~" + huge, false, "Copy"},
         }) {
        EXPECT_EQ(overrides.Assign(c.File), c.Valid) << c.File.substr(0, 30);
        EXPECT_EQ(table.Find(3340), c.Copy) << c.File.substr(0, 30);
        // A rejected file also clears what an earlier valid one had set, so the built-in texts
        // show again.
        if (!c.Valid) {
            EXPECT_TRUE(overrides.Ids.empty());
            EXPECT_EQ(table.Find(3360), "Paste");
        }
    }
    // Replaces the overrides left by the cases, which are shared with the other tests.
    ReloadLocalizedTextOverrides();
}

TEST(CommandNames, NamesFollowTheirRules) {
    EXPECT_EQ(GetCommandName(3340), "Copy");
    EXPECT_EQ(GetCommandName(3340, kNameWithHotKey), "Copy (Ctrl+C)");
    EXPECT_EQ(GetCommandName(4537), GetCommandName(4531));
    EXPECT_EQ(GetCommandName(5301), GetCommandName(5300));
    EXPECT_EQ(GetCommandName(19999), "Unknown command");
    EXPECT_EQ(GetCommandName(19999, kNameNoFallback), "");
    {
        // The inner blocks end each scope before the next begins, so the flag is restored in
        // between.
        const TValueScope portable(Portable, false);
        EXPECT_EQ(GetCommandName(660), "Install as portable");
    }
    {
        const TValueScope portable(Portable, true);
        EXPECT_EQ(GetCommandName(660), "Install as non-portable");
    }
    // The names of 4226 and 4225 depend on what is being browsed; the value 4 makes them speak of
    // pages.
    const TValueScope target(BrowseTarget, 4);
    EXPECT_EQ(GetCommandName(4226), "Next page");
    EXPECT_EQ(GetCommandName(4225), "Previous page");
    EXPECT_EQ(GetHotKeyText(212100), GetHotKeyText(12060));
    EXPECT_EQ(GetHotKeyText(3280), "Ctrl+K, Y");
    EXPECT_EQ(GetHotKeyText(9999), "");
}

TEST(CommandNames, HintsAsMarkup) {
    auto doc = std::make_unique<TDoc>();
    ASSERT_NE(ReadRtfText(*doc, R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard Hello {\b bold}\par})"), 0);
    ActivateDocument(doc.get());
    // Pretends that the clipboard has data, so that the read-only state is the reason given for
    // Paste being unavailable.
    const TValueScope clipboard(CommandManager().Environment.ClipboardHasData,
                                std::function<bool()>([] { return true; }));
    doc->PushState(kStateReadOnly);
    const std::string paste = BuildCommandHint(3360);
    EXPECT_EQ(paste.substr(0, 16), "^bPaste^d     ^b");
    const std::string ending =
            "^p^p^DThis command is currently unavailable because the active document was opened as "
            "read-only.^A";
    // Must stop the test when the hint is too short, as the subtraction below would wrap round.
    ASSERT_GE(paste.size(), ending.size());
    EXPECT_EQ(paste.substr(paste.size() - ending.size()), ending);
    doc->PopState();

    const std::string size = BuildCommandHint(kCmdFontSize);
    // The number in the hint follows the user's settings: "10.5" with a point, "10,5" with a
    // comma.
    EXPECT_NE(size.find("10" + UserDecimalSeparator() + "5"), std::string::npos) << size;
    EXPECT_EQ(size.find('%'), std::string::npos);

    // Covers the ten characters of "Hello bold", plain and bold text together, which brings up the
    // sentence about mixed fragments.
    doc->SelectRange(0, 0, 0, 10, 0);
    const std::string bold = BuildCommandHint(12120);
    EXPECT_EQ(bold,
              "^bBold^d     ^b^CCtrl+B^d^p^pMakes the selected text bold.^p^pWould be applied to the current "
              "selection.^p^pThe selected text contains both bold and non-bold fragments.");
    int32_t topic = 0;
    const std::string help = BuildCommandHint(100000, &topic);
    EXPECT_EQ(topic, 100000);
    // The topic is returned through the pointer, and no "#" may be left in the text itself.
    EXPECT_EQ(help.find('#'), std::string::npos);
    EXPECT_NE(help.find("^p^pPress ^bF1^d for more details."), std::string::npos);
    // The document is destroyed when the test returns, so it must stop being the active one first.
    ActivateDocument(nullptr);
}

}  // namespace
}  // namespace vlx
