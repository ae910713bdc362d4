// The clipboard commands through the command manager: cut and paste of a
// word as one undo step each, a clipboard another program holds, and the
// edit commands that are not there yet.

#include "ui/shell/edit_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/selection.h"
#include "editing/clipboard_manager.h"
#include "editing/vezare_bank.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/key_commands.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/table_commands.h"

namespace vlx {
namespace {

constexpr int32_t kDump = kDumpNoTimes;

struct EditCommandsTest : ::testing::Test {
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};

    void SetUp() override {
        InstallKeyCommands();
        InstallEditCommands();
        ASSERT_NE(ReadRtfText(Doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 alpha beta gamma\\par}"), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    void TearDown() override {
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
        ClipboardManager()->Close();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    std::u16string Text() {
        TDocRange r = ParRange(Doc, 0);
        r.End.Offset -= 1;
        return TextBetween(Doc, r, 0);
    }
};

TEST_F(EditCommandsTest, CutAndPasteAWordAreOneUndoStepEach) {
    const std::string start = DumpDocument(Doc, kDump);
    Doc.SelectRange(0, 6, 0, 11, 0);  // "beta "
    ExecuteCommand(3420);
    EXPECT_EQ(Text(), u"alpha gamma");
    const std::string cut = DumpDocument(Doc, kDump);
    Doc.PlaceCaret(TDocPos{0, 11, 0, 0}, 0);
    ExecuteCommand(3360);
    EXPECT_EQ(Text(), u"alpha gamma beta");
    Doc.Undo();
    EXPECT_EQ(DumpDocument(Doc, kDump), cut);
    Doc.Undo();
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
    EXPECT_TRUE(Messages.empty());

    // Copy leaves the document alone and pastes the same text again.
    Doc.SelectRange(0, 0, 0, 5, 0);
    ExecuteCommand(3340);
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
    Doc.ClearSelection(0);
    Doc.PlaceCaret(TDocPos{0, 0, 0, 0}, 0);
    ExecuteCommand(3360);
    EXPECT_EQ(Text(), u"alpha alpha beta gamma");  // smart paste keeps the words apart
}

TEST_F(EditCommandsTest, AClipboardHeldByAnotherProgramLeavesTheTextAndSaysSo) {
    const TValueScope timeout(ClipboardManager()->CommandTimeout, 20u);
    ClipboardManager()->CopyText(u"on the clipboard", true);
    std::atomic<int> state{0};
    std::thread other([&] {
        state = OpenClipboard(nullptr) ? 1 : 2;
        while (state.load() != 3) std::this_thread::yield();
        CloseClipboard();
    });
    while (state.load() == 0) std::this_thread::yield();
    const std::string start = DumpDocument(Doc, kDump);
    Doc.SelectRange(0, 6, 0, 10, 0);
    for (int32_t id : {3420, 3340, 3360}) {
        ExecuteCommand(id);
        EXPECT_EQ(DumpDocument(Doc, kDump), start) << id;
    }
    state = 3;
    other.join();
    ASSERT_EQ(Messages.size(), 3u);
    for (const std::string& m : Messages) EXPECT_EQ(m, kClipboardBusyMessage);
}

TEST_F(EditCommandsTest, CommandsWithoutTheirDialogSaySoAndChangeNothing) {
    const std::string start = DumpDocument(Doc, kDump);
    for (int32_t id : {3640, 4500, 3580}) {
        Messages.clear();
        ExecuteCommand(id);
        ASSERT_EQ(Messages.size(), 1u) << id;
        EXPECT_NE(Messages[0].find("is not available yet."), std::string::npos) << Messages[0];
        EXPECT_EQ(DumpDocument(Doc, kDump), start) << id;
    }
}

// The Rodovi Doze: clippings go to its end one per paragraph; a cut to it
// takes the text out of the document as one undo step; its contents paste
// back as one step; emptying it leaves nothing to paste. Pasting and
// emptying are offered only while it holds something.
TEST_F(EditCommandsTest, TheRodoviDozeCollectsPastesAndEmpties) {
    InstallVezareBank();
    FreeVezareBank();
    struct TFree {
        ~TFree() { FreeVezareBank(); }
    } free;
    VezareBank().Clear();
    auto bankText = [] { return RangeTextMulti(VezareBank().Doc(), MainTextRange(VezareBank().Doc()), 0); };
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3480));
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3460));

    Doc.SelectRange(0, 0, 0, 5, 0);  // "alpha"
    const std::string start = DumpDocument(Doc, kDump);
    ExecuteCommand(3440);
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
    Doc.SelectRange(0, 11, 0, 16, 0);  // "gamma"
    ExecuteCommand(3445);
    EXPECT_EQ(Text().find(u"gamma"), std::u16string::npos);
    EXPECT_EQ(bankText(), u"alpha\r\ngamma\r\n");
    Doc.Undo();
    EXPECT_EQ(Text(), u"alpha beta gamma");

    EXPECT_TRUE(CommandManager().IsCommandEnabled(3480));
    Doc.ClearSelection(0);
    Doc.PlaceCaret(TDocPos{0, 0, 0, 0}, 0);
    const std::string beforePaste = DumpDocument(Doc, kDump);
    ExecuteCommand(3480);
    EXPECT_NE(RangeTextMulti(Doc, MainTextRange(Doc), 0).find(u"alpha\r\ngamma"), std::u16string::npos);
    Doc.Undo();
    EXPECT_EQ(DumpDocument(Doc, kDump), beforePaste);

    ExecuteCommand(3460);
    EXPECT_TRUE(VezareBank().IsEmpty());
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3480));

    // The two collecting switches flip and show checked.
    const TValueScope collects(ClipboardManager()->VezareBankCollects, false);
    const TValueScope flags(EditOptions.Flags, EditOptions.Flags & ~kEditVezareBankPlainText);
    EXPECT_EQ(CommandManager().IsCommandChecked(3485), 0);
    ExecuteCommand(3485);
    EXPECT_TRUE(ClipboardManager()->VezareBankCollects);
    EXPECT_EQ(CommandManager().IsCommandChecked(3485), 1);
    ExecuteCommand(3486);
    EXPECT_EQ(CommandManager().IsCommandChecked(3486), 1);
    ExecuteCommand(3486);
    EXPECT_EQ(CommandManager().IsCommandChecked(3486), 0);
    EXPECT_TRUE(Messages.empty());

    // Saving the Rodovi Doze: its hints tell when it is saved by itself.
    CommandManager().PushCommandTarget(&VezareBank().Doc());
    for (const int32_t id : {180, 220}) {
        const TValueScope minutes(LoadSaveOptions.AutoSave, 5);
        EXPECT_NE(BuildCommandHint(id).find("^p^pThe Rodovi Doze is automatically saved to file every 5 minute(s) "
                                            "and on Vellumix close."),
                  std::string::npos)
                << id;
        const TValueScope never(LoadSaveOptions.AutoSave, 0);
        const std::string hint = BuildCommandHint(id);
        EXPECT_NE(hint.find("^p^pThe Rodovi Doze is automatically saved to file on Vellumix close. If you enable"),
                  std::string::npos)
                << id;
        EXPECT_NE(hint.find("would also automatically save the Rodovi Doze to file"), std::string::npos) << id;
    }
    CommandManager().PopCommandTarget();
    EXPECT_EQ(BuildCommandHint(180).find("Rodovi Doze is automatically saved"), std::string::npos);
}

// The breaks: a page break in the middle of a paragraph stands alone in a
// paragraph of its own, at a paragraph's start it only needs its end mark;
// a column break in the middle ends the paragraph before it. A break over
// a multiple selection goes over the first range only.
TEST_F(EditCommandsTest, BreaksStandWhereTheyShould) {
    struct TCase {
        int32_t Id;
        int32_t Offset;
        std::vector<std::u16string> Pars;
    };
    const TCase cases[] = {
            {3002, 6, {u"alpha \r\n", u"\f\r\n", u"beta gamma\r\n"}},
            {3002, 0, {u"\f\r\n", u"alpha beta gamma\r\n"}},
            // (the text of a paragraph shows no column break)
            {3022, 6, {u"alpha \r\n", u"beta gamma\r\n"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        const std::string start = DumpDocument(Doc, kDump);
        Doc.PlaceCaret(TDocPos{0, c.Offset, 0, 0}, 0);
        ExecuteCommand(c.Id);
        std::vector<std::u16string> pars;
        for (int32_t p = 0; p < Doc.StoryParCounts[kStoryMain]; ++p)
            pars.push_back(TextBetween(Doc, ParRange(Doc, p), 0));
        EXPECT_EQ(pars, c.Pars);
        Doc.Undo();
        EXPECT_EQ(DumpDocument(Doc, kDump), start);
    }
    // Two ranges: the break replaces the first one alone.
    Doc.SelectRange(0, 0, 0, 5, 0);
    Doc.Selection->Add(TDocRange{{0, 11, 0, 0}, {0, 16, 0, 0}});
    ExecuteCommand(3001);
    // (a line break shows as a line end in the text)
    EXPECT_EQ(TextBetween(Doc, ParRange(Doc, 0), 0), u"\r\n beta gamma\r\n");
    EXPECT_TRUE(Messages.empty());
}

// A laid-out document of a two-row table and a paragraph after it, in a
// window, active.
struct TTwoRowTable {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TTwoRowTable() {
        EXPECT_NE(ReadRtfText(Doc,
                              "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                              "\\trowd\\cellx2000\\cellx4000\\intbl c\\cell d\\cell\\row\\pard after\\par}"),
                  0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    ~TTwoRowTable() { Doc.Form = nullptr; }
};

// Breaks at tables: a paragraph end at the very start of a table puts an
// ordinary paragraph in front of it (elsewhere in the table it is typed as
// usual); a page break inside a table is undone in one step.
TEST_F(EditCommandsTest, BreaksAtAndInTables) {
    TTwoRowTable fixture;
    TDoc& table = fixture.Doc;
    const std::string start = DumpDocument(table, kDump);
    table.PlaceCaret(TDocPos{0, 0, 0, 0}, 0);
    ExecuteCommand(3000);
    EXPECT_FALSE(IsTablePar(table, 0));
    EXPECT_EQ(TextBetween(table, ParRange(table, 0), 0), u"\r\n");
    EXPECT_TRUE(IsTablePar(table, 1));
    EXPECT_EQ(TextBetween(table, ParRange(table, 1), 0), u"a\r\n");
    table.Undo();
    EXPECT_EQ(DumpDocument(table, kDump), start);

    // In the middle of a cell: a new paragraph of the cell.
    table.PlaceCaret(TDocPos{0, 1, 0, 0}, 0);
    ExecuteCommand(3000);
    EXPECT_TRUE(IsTablePar(table, 0) && IsTablePar(table, 1));
    table.Undo();
    EXPECT_EQ(DumpDocument(table, kDump), start);

    table.PlaceCaret(TDocPos{0, 1, 0, 0}, 0);
    ExecuteCommand(3002);
    EXPECT_NE(DumpDocument(table, kDump), start);
    table.Undo();
    EXPECT_EQ(DumpDocument(table, kDump), start);
    ActivateDocument(&Doc);
    EXPECT_TRUE(Messages.empty());
}

// Deleting the empty paragraph between two tables, by Delete, by Backspace
// or as a selection, leaves the caret at the start of the lower table's
// first row; with the AutoCorrect option that aligns touching tables that
// row takes the upper table's cell edges, undone with the deletion in one
// step.
TEST_F(EditCommandsTest, DeletingTheParagraphBetweenTwoTablesJoinsThem) {
    struct TCase {
        const char* What;
        int32_t Command;
        TDocRange Selected;  // a caret where start and end are the same
    } cases[] = {
            {"Delete in the empty paragraph", 3200, {{3, 0, 0, 0}, {3, 0, 0, 0}}},
            {"Backspace at the lower table's start", 3220, {{4, 0, 0, 0}, {4, 0, 0, 0}}},
            {"Delete of the selected paragraph", 3200, {{3, 0, 0, 0}, {3, 1, 0, 0}}},
    };
    const uint16_t options = AutocorrectOptions.Flags;
    for (const bool align : {true, false})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (align ? ", aligned" : ""));
            const TValueScope flags(AutocorrectOptions.Flags,
                                    uint16_t(align ? options | 0x800 : options & ~uint16_t(0x800)));
            TDoc doc;
            TDocFormBase window{doc};
            // The upper table's cells end at 2000 and 4000 twips, the lower
            // table's at 2100 and 4100.
            ASSERT_NE(ReadRtfText(doc,
                                  "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                                  "\\pard\\par\\trowd\\cellx2100\\cellx4100\\intbl c\\cell d\\cell\\row"
                                  "\\pard after\\par}"),
                      0);
            doc.Form = &window;
            doc.PaginateToEnd();
            ActivateDocument(&doc);
            ASSERT_FALSE(IsTablePar(doc, 3));
            const std::string start = DumpDocument(doc, kDump);
            if (c.Selected.Start.Offset == c.Selected.End.Offset)
                doc.PlaceCaret(c.Selected.Start, 0);
            else
                doc.SelectDocRange(c.Selected, 0);
            ExecuteCommand(c.Command);
            EXPECT_FALSE(doc.HasSelection());
            EXPECT_EQ(doc.Caret.Par, 3);
            EXPECT_EQ(doc.Caret.Offset, 0);
            EXPECT_TRUE(IsTablePar(doc, 3) && SameTable(doc, 2, 3) && RowFirstPar(doc, 3) == 3);
            EXPECT_EQ(TextBetween(doc, ParRange(doc, 3), 0), u"c\r\n");
            int32_t left = 0, right = 0;
            GetCellEdges(doc, 3, left, right);
            EXPECT_EQ(right, align ? 2000 : 2100);
            GetCellEdges(doc, 4, left, right);
            EXPECT_EQ(right, align ? 4000 : 4100);
            doc.Undo();
            EXPECT_EQ(DumpDocument(doc, kDump), start);
            doc.Form = nullptr;
            ActivateDocument(&Doc);
        }
    EXPECT_TRUE(Messages.empty());
}

// A cut of whole rows takes the rows out, not only their text.
TEST_F(EditCommandsTest, CuttingWholeRowsDeletesTheRows) {
    TTwoRowTable fixture;
    TDoc& table = fixture.Doc;
    InstallPictureTableCommands();
    // The first row, up to the end of its end mark.
    table.SelectRange(0, 0, 0, 1, RowEndPar(table, 0));
    table.SelectionChanged();
    ASSERT_EQ(TableSelectionKind(table), 2);
    ExecuteCommand(3420);
    table.ClearTableCaches();
    EXPECT_EQ(TableRowStarts(table, 0).size(), 1u);
    EXPECT_EQ(TextBetween(table, ParRange(table, 0), 0), u"c\r\n");
    ActivateDocument(&Doc);
}

TEST_F(EditCommandsTest, CycleThroughCaseGoesLowerHeadingUpperAndBack) {
    Doc.SelectRange(0, 6, 0, 10, 0);  // "beta"
    for (const char16_t* want : {u"alpha Beta gamma", u"alpha BETA gamma", u"alpha beta gamma"}) {
        ExecuteCommand(4035);
        EXPECT_EQ(Text(), want);
    }
    // Each change is one undo step.
    Doc.Undo();
    EXPECT_EQ(Text(), u"alpha BETA gamma");
}

TEST_F(EditCommandsTest, SelectionCommandsSelectTheWordSentenceAndParagraph) {
    Doc.ClearSelection(0);
    Doc.PlaceCaret(TDocPos{0, 7, 0, 0}, 0);
    ExecuteCommand(3760);
    ASSERT_TRUE(Doc.HasSelection());
    EXPECT_EQ(TextBetween(Doc, *Doc.Selection->GetRange(0), 0).substr(0, 4), u"beta");
    ExecuteCommand(3800);
    EXPECT_EQ(TextBetween(Doc, *Doc.Selection->GetRange(0), 0), u"alpha beta gamma");
    // Browsing by object remembers its kind.
    ExecuteCommand(4234);
    EXPECT_EQ(BrowseTarget, 4);
    ExecuteCommand(4230);
    EXPECT_EQ(BrowseTarget, 0);
}

}  // namespace
}  // namespace vlx
