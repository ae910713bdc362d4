// The table commands of the block 15000-17999 through the command system:
// each change one undo step, refused on a read-only document; the dialogs
// answered by their hooks.

#include "ui/shell/table_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/table_row.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "editing/table_cells.h"
#include "editing/table_convert.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/dialogs/table_dialogs.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"

namespace vlx {
namespace {

// Times are left out of the dumps, so a dump taken after an undo can equal the one taken before
// the command.
constexpr int32_t kDump = kDumpNoTimes;

// "before", a table of two rows of two cells ("a b", "c d"), "after".
inline constexpr char kTableRtf[] =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 before\\par"
        "\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\intbl c\\cell d\\cell\\row\\pard "
        "after\\par}";

// Holds a document with its window and puts the global options into value scopes, so that what one
// test changes does not reach the next. Tests run commands by their number and compare dumps of
// the document before and after.
struct TableCommandsTest : ::testing::Test {
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    // Stands in for the message boxes: the text is kept for the test to check and the box is
    // answered with OK, so no test waits for a user.
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};
    // This scope and the next three start with the value already there. They change nothing
    // themselves but put the old value back after a test that does.
    TValueScope<int32_t> Flags{GeneralOptions.Flags, GeneralOptions.Flags};
    TValueScope<uint16_t> Separator{TableTextSeparator, TableTextSeparator};
    TValueScope<TSplitDimensions> Split{SplitDimensions(), SplitDimensions()};
    TValueScope<TTableCommandMemory> Memory{TableCommandMemory(), TableCommandMemory()};

    // The window is attached and the pages are laid out before the document becomes the active
    // one, since ExecuteCommand takes no document and works on the active one.
    void Open(std::string_view rtf) {
        InstallPictureTableCommands();
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    void TearDown() override {
        // The hooks are globals, and most of those set here hold references to locals of the test
        // that has just ended. Left in place, a later command would call into dead variables.
        InsertTableDialogHook = nullptr;
        InsertCellsDialogHook = nullptr;
        DeleteCellsDialogHook = nullptr;
        SplitCellsDialogHook = nullptr;
        ConvertTableToTextDialogHook = nullptr;
        SortRowsDialogHook = nullptr;
        TablePropertiesDialogHook = nullptr;
        // Deactivated first: Doc and Window are members of the fixture and end with it, so no
        // global may still point to them.
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
    }
    // The first paragraph of the table.
    int32_t TableStart() {
        for (int32_t i = 0; i < Doc.Pars.Count; ++i)
            if (IsTablePar(Doc, i)) return i;
        // -1 also serves as the check that a table is gone after its conversion to text.
        return -1;
    }
    std::vector<TTableRow*> Rows() {
        std::vector<TTableRow*> rows;
        const int32_t start = TableStart();
        if (start < 0) return rows;
        // Covers the first table only. A row is reached through the paragraph that ends it, not
        // through its first one. Call this again after a command, as rows may have been added or
        // removed.
        for (int32_t first : TableRowStarts(Doc, start)) rows.push_back(TableRowOf(Doc, RowEndPar(Doc, first)));
        return rows;
    }
    // Caret into the cell holding the text (the first paragraph with it).
    void CaretInCell(std::u16string_view text) {
        // The search covers the whole document, not only cells, and the first match wins. In
        // kTableRtf "a" and "d" are safe to ask for because "before" contains neither, but "b"
        // would find "before" and put the caret outside the table.
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) {
            TDocRange r = ParRange(Doc, i);
            if (TextBetween(Doc, r, 0).find(text) != std::u16string::npos) {
                Doc.ClearSelection(0);
                Doc.PlaceCaret(TDocPos{i, 0, 0, 0}, 0);
                return;
            }
        }
        FAIL() << "no such cell";
    }
    std::string Dump() { return DumpDocument(Doc, kDump); }
};

TEST_F(TableCommandsTest, RowAndColumnCommandsAreOneUndoStepEach) {
    Open(kTableRtf);
    struct TCase {
        int32_t Id;
        size_t Rows;
        int32_t Cells;
    };
    const std::string start = Dump();
    // From a table of 2 x 2, the first two commands add a row and leave two cells in it, the other
    // two add a column and leave two rows. The caret goes back into the cell each time, since the
    // undo before it may have moved it.
    for (const TCase& c : {TCase{15910, 3, 2}, TCase{15911, 3, 2}, TCase{15920, 2, 3}, TCase{15921, 2, 3}}) {
        CaretInCell(u"a");
        ExecuteCommand(c.Id);
        const std::vector<TTableRow*> rows = Rows();
        // Stops the test before rows[0] is used on an empty list.
        ASSERT_EQ(rows.size(), c.Rows) << c.Id;
        EXPECT_EQ(CellCountOf(*rows[0]), c.Cells) << c.Id;
        EXPECT_TRUE(CommandManager().UiRefreshRequested);
        Doc.Undo();
        // One Undo must bring back the whole document. A command that recorded two steps would
        // leave a difference here.
        EXPECT_EQ(Dump(), start) << c.Id;
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TableCommandsTest, AReadOnlyDocumentRefusesEveryChange) {
    Open(kTableRtf);
    const std::string start = Dump();
    int32_t dialogs = 0;
    // The hook would accept the split, so a count of 0 shows that the command is refused before it
    // asks anything.
    SplitCellsDialogHook = [&](int32_t&, int32_t&) { return ++dialogs > 0; };
    Doc.PushState(kStateReadOnly);
    CaretInCell(u"a");
    for (int32_t id : {15910, 15911, 15920, 15921, 16110, 16111, 16112, 16120, 16190, 16155}) ExecuteCommand(id);
    // The state is popped before the dump, so the two dumps are compared in the same state.
    Doc.PopState();
    EXPECT_EQ(Dump(), start);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(TableCommandsTest, InsertTableRemembersItsValuesAndRefusesOutOfRangeAnswers) {
    Open(kTableRtf);
    // Without its dialog the command says so.
    Doc.ClearSelection(0);
    // In "before", outside the table, where a new table can be inserted.
    Doc.PlaceCaret(TDocPos{0, 0, 0, 0}, 0);
    ExecuteCommand(15900);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("is not available yet."), std::string::npos);

    const std::string start = Dump();
    struct TAnswer {
        int32_t Columns, Rows;
    };
    // A field of the dialog that the hook filled past its limits.
    for (const TAnswer& a : {TAnswer{3, 0}, TAnswer{3, 16385}, TAnswer{64, 2}, TAnswer{0, 2}}) {
        InsertTableDialogHook = [&](TDoc&, TInsertTableDialogData& data) {
            data.Columns = a.Columns;
            data.Rows = a.Rows;
            return kInsertTableOK;
        };
        ExecuteCommand(15900);
        EXPECT_EQ(Dump(), start) << a.Columns << " x " << a.Rows;
    }

    TInsertTableDialogData shown;
    InsertTableDialogHook = [&](TDoc&, TInsertTableDialogData& data) {
        // Copied before the answer is written, so shown holds what the dialog was preset to.
        shown = data;
        data.Columns = 4;
        data.Rows = 3;
        return kInsertTableOK;
    };
    ExecuteCommand(15900);
    // Nothing is selected, so the dialog is asked for a new table and not for a conversion.
    EXPECT_FALSE(shown.ConvertMode);
    EXPECT_TRUE(IsTablePar(Doc, Doc.Caret.Par));
    // The new table is found through the caret, which the command leaves inside it. The document
    // has another table further down, so a count of all tables' rows would not do.
    const std::vector<int32_t> starts = TableRowStarts(Doc, Doc.Caret.Par);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(CellCountOf(*TableRowOf(Doc, RowEndPar(Doc, starts[0]))), 4);
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
    // The next dialog is preset to the values taken.
    InsertTableDialogHook = [&](TDoc&, TInsertTableDialogData& data) {
        shown = data;
        return kInsertTableCancel;
    };
    ExecuteCommand(15900);
    EXPECT_EQ(shown.Columns, 4);
    EXPECT_EQ(shown.Rows, 3);
    EXPECT_EQ(Dump(), start);
}

TEST_F(TableCommandsTest, InsertTableRefusesAMultipleSelectionAndConvertsSelectedText) {
    Open("{\\rtf1\\ansi one,two\\par three,four\\par end\\par}");
    int32_t shown = 0;
    TInsertTableDialogData seen;
    InsertTableDialogHook = [&](TDoc&, TInsertTableDialogData& data) {
        ++shown;
        seen = data;
        // Two columns and the comma match the text: "one,two" becomes a row of two cells.
        data.Columns = 2;
        data.SeparatorChoice = kSeparatorChoiceCommas;
        return kInsertTableOK;
    };
    const std::string start = Dump();
    Doc.SelectRange(0, 0, 0, 3, 0);
    TDocRange second{TDocPos{1, 0, 0, 0}, TDocPos{1, 5, 0, 0}};
    Doc.Selection->Add(second);
    // The range was added to the selection directly, so the document is told of the change before
    // a command looks at it.
    Doc.SelectionChanged();
    ExecuteCommand(15900);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], kMultipleSelectionMessage);
    // The refusal comes with its message and before the dialog, so the user is not asked for
    // values that would be thrown away.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Dump(), start);

    Doc.SelectRange(0, 0, 0, 0, 2);  // both paragraphs
    ExecuteCommand(15900);
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(seen.ConvertMode);
    // Preset from the selection: two paragraphs give two rows.
    EXPECT_EQ(seen.Rows, 2);
    ASSERT_TRUE(IsTablePar(Doc, 0));
    const std::vector<int32_t> starts = TableRowStarts(Doc, 0);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(CellCountOf(*TableRowOf(Doc, RowEndPar(Doc, starts[0]))), 2);
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
}

TEST_F(TableCommandsTest, SplitCellsOneByOneChangesNothingAndOffersTwoRowsNextTime) {
    Open(kTableRtf);
    const std::string start = Dump();
    std::vector<std::pair<int32_t, int32_t>> presets;
    // The hook reads this pair through a reference, so a new value here changes the next answer
    // without a new hook.
    std::pair<int32_t, int32_t> answer{1, 1};
    SplitCellsDialogHook = [&](int32_t& columns, int32_t& rows) {
        presets.emplace_back(columns, rows);
        columns = answer.first;
        rows = answer.second;
        return true;
    };
    CaretInCell(u"a");
    // Splitting into 1 x 1 is no split and leaves the document as it was, but the next dialog is
    // then preset to one column and two rows.
    ExecuteCommand(16111);
    EXPECT_EQ(Dump(), start);
    answer = {64, 1};  // past the limit: refused, nothing kept
    ExecuteCommand(16111);
    EXPECT_EQ(Dump(), start);
    answer = {3, 1};
    ExecuteCommand(16111);
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[1], std::make_pair(1, 2));
    EXPECT_EQ(presets[2], std::make_pair(1, 2));
    // The first row had two cells. One of them became three, which makes 3 + 1 = 4.
    EXPECT_EQ(CellCountOf(*Rows()[0]), 4);
    ExecuteCommand(16111);
    // Only an answer that was carried out is kept: 3 x 1 is offered now, while the refused 64 x 1
    // never was.
    EXPECT_EQ(presets[3], std::make_pair(3, 1));
}

TEST_F(TableCommandsTest, InsertAndDeleteCellsKeepTheirChoiceInTheGeneralFlags) {
    Open(kTableRtf);
    bool shownDown = true;
    InsertCellsDialogHook = [&](bool& down) {
        shownDown = down;
        down = false;
        return true;
    };
    // The flag is the dialog's preset. It is set here and the hook answers the opposite, so the
    // check below sees the choice written back.
    GeneralOptions.Flags |= kGeneralInsertCellsDown;
    CaretInCell(u"a");
    const std::string start = Dump();
    ExecuteCommand(15930);
    EXPECT_TRUE(shownDown);
    EXPECT_EQ(GeneralOptions.Flags & kGeneralInsertCellsDown, 0);
    EXPECT_EQ(CellCountOf(*Rows()[0]), 3);  // shifted right
    Doc.Undo();
    EXPECT_EQ(Dump(), start);

    // Starts as the opposite of what is expected, so the check also fails if the hook is never
    // called.
    bool shownLeft = true;
    DeleteCellsDialogHook = [&](bool& left) {
        shownLeft = left;
        left = true;
        return true;
    };
    GeneralOptions.Flags &= ~kGeneralDeleteCellsLeft;
    CaretInCell(u"a");
    ExecuteCommand(16150);
    EXPECT_FALSE(shownLeft);
    EXPECT_NE(GeneralOptions.Flags & kGeneralDeleteCellsLeft, 0);
    // The deleted cell was one of two, and the other moved left into its place.
    EXPECT_EQ(CellCountOf(*Rows()[0]), 1);
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
    // Cancel changes nothing.
    DeleteCellsDialogHook = [](bool&) { return false; };
    ExecuteCommand(16150);
    EXPECT_EQ(Dump(), start);
}

TEST_F(TableCommandsTest, TableToTextKeepsTheSeparatorAndRefusesOneThatCannotStandAlone) {
    Open(kTableRtf);
    struct TCase {
        int32_t Choice;
        char16_t Other;
        uint16_t Kept;
    };
    const std::string start = Dump();
    // 44 is the comma and 9 the tab. 0xD800 is half of a surrogate pair and 0xFFFF is not a
    // character, so neither can stand alone in text and the tab is kept instead. The choice of
    // paragraphs is kept as 2.
    for (const TCase& c :
         {TCase{kSeparatorChoiceCommas, u'-', 44}, TCase{kSeparatorChoiceOther, u';', u';'},
          TCase{kSeparatorChoiceOther, char16_t(0xD800), 9}, TCase{kSeparatorChoiceOther, char16_t(0xFFFF), 9},
          TCase{kSeparatorChoiceParagraphs, u'-', 2}}) {
        ConvertTableToTextDialogHook = [&](int32_t& choice, char16_t& other) {
            choice = c.Choice;
            other = c.Other;
            return true;
        };
        CaretInCell(u"a");
        ExecuteCommand(16160);
        EXPECT_EQ(TableTextSeparator, c.Kept);
        EXPECT_EQ(TableStart(), -1);
        // The values 9 and 2 are control codes, so only the printable separators are looked up in
        // the text. Paragraph 0 is "before", so the first row became paragraph 1 and starts with
        // "a,b" for the comma.
        if (c.Kept >= 32) {
            TDocRange r = ParRange(Doc, 1);
            EXPECT_EQ(TextBetween(Doc, r, 0).substr(0, 3), std::u16string(u"a") + char16_t(c.Kept) + u"b");
        }
        Doc.Undo();
        EXPECT_EQ(Dump(), start);
    }
    // The next dialog is preset to the last separator.
    int32_t preset = -1;
    ConvertTableToTextDialogHook = [&](int32_t& choice, char16_t&) {
        // Only the preset is of interest. It must be the choice of the last case above, which the
        // undo did not take back.
        preset = choice;
        return false;
    };
    ExecuteCommand(16160);
    EXPECT_EQ(preset, kSeparatorChoiceParagraphs);
    EXPECT_EQ(Dump(), start);
}

TEST_F(TableCommandsTest, CellAlignmentSetsVerticalAndParagraphAlignment) {
    Open(kTableRtf);
    // The nine numbers form a grid: the quotient by 3 is the vertical alignment and the remainder
    // the paragraph's. For 16125 the offset is 5, which gives 5 / 3 = 1 and 5 % 3 = 2. There is no
    // undo in between, so each command must overwrite the one before.
    for (int32_t id = 16120; id <= 16128; ++id) {
        CaretInCell(u"d");
        ExecuteCommand(id);
        const TTableRow& row = *Rows()[1];
        EXPECT_EQ(row.Cells[1].VerticalAlignment, (id - 16120) / 3) << id;
        // The neighbour in the same row must keep its own alignment.
        EXPECT_EQ(row.Cells[0].VerticalAlignment, 0) << id;
        EXPECT_EQ(Doc.Par(Doc.Caret.Par)->Format.Alignment, (id - 16120) % 3) << id;
    }
}

TEST_F(TableCommandsTest, RepeatAsHeaderRowFollowsTheContiguityRule) {
    Open(
            std::string("{\\rtf1\\ansi "
                        "\\trowd\\cellx2000\\intbl r1\\cell\\row\\trowd\\cellx2000\\intbl r2\\cell\\row"
                        "\\trowd\\cellx2000\\intbl r3\\cell\\row\\trowd\\cellx2000\\intbl r4\\cell\\row\\pard "
                        "end\\par}"));
    // Writes the rows as one string, H for a header row and a dot for a body row, so a failure
    // shows the whole table at once.
    auto headers = [&] {
        std::string s;
        for (const TTableRow* row : Rows()) s += row->HeaderRow ? 'H' : '.';
        return s;
    };
    CaretInCell(u"r2");  // not below a header row: stays a body row
    ExecuteCommand(16190);
    EXPECT_EQ(headers(), "....");
    CaretInCell(u"r1");
    ExecuteCommand(16190);
    EXPECT_EQ(headers(), "H...");
    CaretInCell(u"r2");  // right below a header row
    ExecuteCommand(16190);
    EXPECT_EQ(headers(), "HH..");
    // Rows that are all header rows stop being ones.
    Doc.SelectRange(0, 0, 0, 0, 2);
    ExecuteCommand(16190);
    EXPECT_EQ(headers(), "....");
    // Both rows lost the mark in one command, so one undo gives it back to both.
    Doc.Undo();
    EXPECT_EQ(headers(), "HH..");
}

TEST_F(TableCommandsTest, GridlinesFlipTheViewOption) {
    Open(kTableRtf);
    const int32_t before = ViewOptions.Flags;
    ExecuteCommand(16100);
    // The exclusive or leaves just the bits that differ, so this also fails if another view option
    // changes along with 0x4.
    EXPECT_EQ(ViewOptions.Flags ^ before, 0x4);
    // The second run proves the way back and also leaves the global option as it was found.
    // ViewOptions is not among the values the fixture restores.
    ExecuteCommand(16100);
    EXPECT_EQ(ViewOptions.Flags, before);
}

}  // namespace
}  // namespace vlx

namespace vlx {
namespace {

// Every table command straight to the block's handler, past availability,
// on text that holds no table: refused, the document unchanged, no crash.
TEST_F(TableCommandsTest, CommandsOutsideATableChangeNothingWhateverAvailabilitySays) {
    // All six hooks accept, so a document left unchanged is due to the handlers and not to a
    // cancelled dialog.
    InsertCellsDialogHook = [](bool&) { return true; };
    DeleteCellsDialogHook = [](bool&) { return true; };
    // Sets two columns, because a split of 1 x 1 would change nothing anyway, and returns true as
    // the comparison holds.
    SplitCellsDialogHook = [](int32_t& columns, int32_t&) { return (columns = 2) > 0; };
    ConvertTableToTextDialogHook = [](int32_t&, char16_t&) { return true; };
    SortRowsDialogHook = [](TDoc&) { return true; };
    TablePropertiesDialogHook = [](TDoc&, std::vector<TTableRow*>&) { return true; };
    for (const char* rtf : {"{\\rtf1\\ansi }", "{\\rtf1\\ansi plain text\\par}"}) {
        TDoc doc;
        TDocFormBase window{doc};
        ASSERT_NE(ReadRtfText(doc, rtf), 0);
        doc.Form = &window;
        // The caret on the end mark.
        const int32_t last = doc.Pars.Count - 1;
        // The last position of the last paragraph. The max keeps it at 0 if the paragraph has no
        // length.
        doc.PlaceCaret(TDocPos{last, std::max(doc.Par(last)->Length - 1, 0), 0, 0}, 0);
        ActivateDocument(&doc);
        const std::string start = DumpDocument(doc, kDump);
        for (int32_t id : {15910, 15911, 15920, 15921, 15930, 15951, 15952, 15953, 15954, 16000, 16110,
                           16111, 16112, 16113, 16120, 16128, 16150, 16155, 16156, 16160, 16190}) {
            ExecutePictureTableCommand(CommandManager(), id);
            // Compared after each command, so a failure names the one that caused it.
            EXPECT_EQ(DumpDocument(doc, kDump), start) << id << " in " << rtf;
        }
        // The document and its window are locals of this loop, so they are detached before the
        // round ends.
        ActivateDocument(nullptr);
        doc.Form = nullptr;
    }
}

// A multiple selection of thousands of ranges is refused at once.
TEST_F(TableCommandsTest, InsertTableRefusesThousandsOfRanges) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int32_t i = 0; i < 3000; ++i) rtf += "word word\\par ";
    Open(rtf + "}");
    int32_t shown = 0;
    // Counts the call and answers OK. If the dialog were shown, the count would tell.
    InsertTableDialogHook = [&](TDoc&, TInsertTableDialogData&) { return ++shown, kInsertTableOK; };
    Doc.SelectRange(0, 0, 0, 4, 0);
    // Adds 2,999 ranges to the first one, "word" in each paragraph. The document is told once at
    // the end, not after each range.
    for (int32_t i = 1; i < 3000; ++i) Doc.Selection->Add(TDocRange{TDocPos{i, 0, 0, 0}, TDocPos{i, 4, 0, 0}});
    Doc.SelectionChanged();
    const std::string start = Dump();
    ExecuteCommand(15900);
    EXPECT_EQ(shown, 0);
    // One message for the whole selection, not one for each range.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], kMultipleSelectionMessage);
    EXPECT_EQ(Dump(), start);
}

}  // namespace
}  // namespace vlx
