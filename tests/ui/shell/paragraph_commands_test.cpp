// The paragraph, list and style commands through the command manager:
// alignment and spacing with the Format Brush, the steps of code 8, the
// pagination flags, the paragraph-format clipboard, the list toggles, start
// and resume, list selection and the style-controlled check.

#include "ui/shell/paragraph_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/caret.h"
#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/state_flags.h"
#include "document/undo_steps.h"
#include "foundation/message_boxes.h"
#include "foundation/value_scope.h"
#include "graphics/format_attributes.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/dialogs/format_dialogs.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/font_commands.h"

namespace vlx {
namespace {

// Drives the commands by number through ExecuteCommand on small documents read from RTF text, then
// checks formats, undo steps and text dumps. A command works on the document that ActivateDocument
// made active, so a test builds its TOpenDoc first and places the caret or selection before the
// command. The fixture registers the commands and answers message boxes from a variable, while
// TValueScope objects put test hooks in the place of dialogs. UndoIndex is the position of the
// newest undo step and -1 when there is none. Comparing a dump with one taken at the start shows
// that a command changed nothing or that undoing gave everything back.
constexpr int32_t kDump = kDumpNoTimes;

// An open document with a window, active while it lives.
struct TOpenDoc {
    TDoc Doc;
    // Declared after Doc because it is built on it, and therefore destroyed before it.
    TDocFormBase Window{Doc};
    explicit TOpenDoc(std::string_view body) {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + std::string(body) + "}";
        // EXPECT rather than ASSERT: a gtest ASSERT returns from the function, which a constructor
        // does not allow.
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        // Comes last, so that commands meet a document that has its window and its pages.
        ActivateDocument(&Doc);
    }
    ~TOpenDoc() {
        // Another document may have become active since, as when a test opens a second one; that
        // one must not be switched off here.
        if (DocDispatcher()->Active == &Doc) ActivateDocument(nullptr);
        // Window is destroyed before Doc, so the pointer is cleared first and Doc's own
        // destruction finds no dead window.
        Doc.Form = nullptr;
    }
    const TParFormat& Par(int32_t i) { return Doc.Par(i)->Format; }
    void Caret(int32_t par) { Doc.PlaceCaret(TDocPos{par, 0, 0, 0}, kCaretCollapse); }
};

// Common ground of the tests: message boxes are recorded in Messages and answered with Answer
// instead of waiting for a user. Both members stand before Hook because its lambda uses them
// through this, so they outlive it.
struct ParagraphCommandsTest : ::testing::Test {
    std::vector<std::string> Messages;
    int32_t Answer = kResultOK;
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return Answer;
            }};
    // Sets PointerTools to its own value: nothing changes now, but what a test does to the tools
    // is undone when the fixture goes.
    TValueScope<TPointerTools> Tools{PointerTools, PointerTools};
    void SetUp() override { InstallParagraphCommands(); }
};

constexpr char kThreePars[] = "one\\par two\\par three\\par";

TEST_F(ParagraphCommandsTest, AlignmentAndLineSpacingInTheDocumentAndTheBrush) {
    TOpenDoc d(kThreePars);
    PlayedEventSounds().clear();
    ExecuteCommand(9081);
    ExecuteCommand(9081);  // stays centred
    EXPECT_EQ(d.Par(0).Alignment, 1);
    // Index 0 is a single step: the second 9081 found the paragraph centred and added none, though
    // it played its sound again.
    EXPECT_EQ(d.Doc.UndoIndex, 0);
    EXPECT_EQ(PlayedEventSounds(), (std::vector<int32_t>{4001, 4001}));

    // The same commands now edit the Format Brush's record. The dump taken here is compared at the
    // end to show that the document stayed out of it.
    const std::string start = DumpDocument(d.Doc, kDump);
    // Starts with no attribute defined, so that the first choice of a command sets its value and
    // the second takes it back to undefined.
    SetBrushParFormat(UndefinedParFormat(), u"");
    PointerTools.Mode = kMouseToolFormatBrush;
    ExecuteCommand(9081);
    EXPECT_EQ(BrushParRecord().Format.Alignment, 1);
    ExecuteCommand(9081);  // chosen again: undefined
    EXPECT_EQ(GetParAttr(BrushParRecord().Format, kParAlignment), kUndefined32);
    ExecuteCommand(9200);
    EXPECT_EQ(BrushParRecord().Format.LineSpacing, 360);
    ExecuteCommand(9200);
    EXPECT_EQ(GetParAttr(BrushParRecord().Format, kParLineSpacing), kUndefined32);
    ExecuteCommand(9270);  // keep with next: mixed -> 1, then 1 -> undefined
    EXPECT_EQ(BrushParRecord().Format.KeepWithNext, 1);
    ExecuteCommand(9270);
    EXPECT_EQ(GetParAttr(BrushParRecord().Format, kParKeepWithNext), kUndefined32);
    EXPECT_EQ(DumpDocument(d.Doc, kDump), start);
    // The mode and the record are shared by the whole program; left as they are, later commands
    // would go on editing the brush.
    PointerTools.Mode = 0;
    SetBrushParFormat(UndefinedParFormat(), u"");
}

TEST_F(ParagraphCommandsTest, StepsFlagsSpacingAndReset) {
    TOpenDoc d("{\\sb240 one\\par}two\\par three\\par");
    const std::string start = DumpDocument(d.Doc, kDump);
    d.Doc.SelectRange(0, 0, 0, 2, 1);  // "one" and "two"
    struct TCase {
        int32_t Id;
        int32_t Attr;
        int32_t First;   // paragraph 0 then
        int32_t Second;  // paragraph 1 then
    };
    // The rows build on one another, so their order matters. The left indent goes from 0 to 360
    // and 720 with 9100, back to 360 with 9120, and to 720 again with 9140. A row checks one
    // attribute, though its command may set others: 9246 appears once for the space before and
    // once for the space after.
    const TCase cases[] = {
            {9100, kParLeftIndent, 360, 360},
            {9100, kParLeftIndent, 720, 720},
            {9120, kParLeftIndent, 360, 360},
            {9170, kParFirstIndent, 720, 720},
            {9170, kParFirstIndent, 0, 0},
            // 240 before and 0 after: both 240; then both 240: both 0.
            {9246, kParSpaceBefore, 240, 240},
            {9246, kParSpaceAfter, 0, 0},
            {9243, kParSpaceAfter, 240, 240},
            {9243, kParSpaceAfter, 0, 0},
            {9140, kParLeftIndent, 720, 720},
    };
    // A copy, not a reference: it keeps the format of the unselected paragraph as it was before
    // the commands ran.
    const TParFormat third = d.Par(2);
    int32_t steps = 0;
    for (const TCase& c : cases) {
        ExecuteCommand(c.Id);
        ++steps;
        EXPECT_EQ(GetParAttr(d.Par(0), c.Attr), c.First) << c.Id;
        EXPECT_EQ(GetParAttr(d.Par(1), c.Attr), c.Second) << c.Id;
    }
    // The pagination flags flip, each on both paragraphs.
    for (int32_t id = 9270; id <= 9274; ++id) {
        // Indexed by id - 9270, so the order must be that of the command numbers; 9272, for
        // example, is the page break before.
        static constexpr int32_t kAttrs[] = {kParKeepWithNext, kParKeepTogether, kParPageBreakBefore, kParWidowControl,
                                             kParContextualSpacing};
        const int32_t attr = kAttrs[id - 9270];
        const int32_t before = GetParAttr(d.Par(0), attr);
        // The flip is checked from a common value. Were the two paragraphs to differ, the command
        // would meet a mixed selection, and "the opposite of before" would have no single meaning.
        ASSERT_EQ(GetParAttr(d.Par(1), attr), before) << id;
        ExecuteCommand(id);
        ++steps;
        EXPECT_EQ(GetParAttr(d.Par(0), attr), before ? 0 : 1) << id;
        EXPECT_EQ(GetParAttr(d.Par(1), attr), before ? 0 : 1) << id;
    }
    EXPECT_TRUE(SameParFormat(d.Par(2), third));
    // Command 9140 moved the left indent from 360 to 720 and took the difference off the first
    // line, which still begins at 720 - 360 = 360.
    EXPECT_EQ(d.Par(0).FirstIndent, -360);  // the first line stayed where it was
    // Ten rows and five flags make 15 commands with one step apiece, so the newest step has index
    // 14.
    EXPECT_EQ(d.Doc.UndoIndex, steps - 1);
    ExecuteCommand(9260);
    EXPECT_EQ(d.Par(0).LeftIndent, 0);
    EXPECT_EQ(d.Par(0).KeepWithNext, 0);
    // Runs to steps inclusive: 15 undos for the counted commands and one more for the reset by
    // 9260.
    for (int32_t i = 0; i <= steps; ++i) d.Doc.Undo();
    EXPECT_EQ(DumpDocument(d.Doc, kDump), start);
}

TEST_F(ParagraphCommandsTest, ParagraphFormatClipboardCarriesAFormatToAnotherDocument) {
    // Held by pointer so that it can be destroyed between copy and paste. The copied format must
    // not depend on the document it came from.
    auto source = std::make_unique<TOpenDoc>("{\\qc\\li720\\sa120\\keepn one\\par}two\\par");
    source->Caret(0);
    ExecuteCommand(9020);
    EXPECT_TRUE(CommandManager().Environment.ParFormatCopied);
    source.reset();
    TOpenDoc target(kThreePars);
    target.Caret(1);
    ExecuteCommand(9040);
    EXPECT_EQ(target.Par(1).Alignment, 1);
    EXPECT_EQ(target.Par(1).LeftIndent, 720);
    EXPECT_EQ(target.Par(1).SpaceAfter, 120);
    EXPECT_EQ(target.Par(1).KeepWithNext, 1);
    EXPECT_EQ(target.Par(0).Alignment, 0);
    // The flag lives in the shared command manager and would otherwise tell the next test that a
    // format is there to paste.
    CommandManager().Environment.ParFormatCopied = false;
}

TEST_F(ParagraphCommandsTest, ReadOnlyDocumentRefusesTheChanges) {
    TOpenDoc d(kThreePars);
    const std::string start = DumpDocument(d.Doc, kDump);
    d.Doc.StateFlags[kStateReadOnly] = 1;
    for (int32_t id : {9081, 9100, 9170, 9246, 9270, 9260, 9320, 9321}) ExecuteCommand(id);
    // Lifted before the dump, so that the flag itself cannot make a difference to the comparison.
    d.Doc.StateFlags[kStateReadOnly] = 0;
    EXPECT_EQ(DumpDocument(d.Doc, kDump), start);
    // Without this check, a change that was made and taken back would pass: the dump would agree,
    // but a step would have been recorded.
    EXPECT_EQ(d.Doc.UndoIndex, -1);
}

// Gives the kind of the list a paragraph belongs to: 0 for bullets, 1 for numbering, -1 for no
// list. Handle 0 stands for "no list" and is sorted out before the handle is looked up.
int32_t ListKind(TOpenDoc& d, int32_t par) {
    const int32_t handle = d.Par(par).List;
    if (handle == 0) return -1;
    return HandleTo<TAutoList>(THandle(handle))->Kind();
}

TEST_F(ParagraphCommandsTest, BulletsAndNumberingToggleAndReplace) {
    // The two toggles take their lists from these gallery templates, 0 for bullets and 1 for
    // numbering; without them the checks below would mean nothing.
    ASSERT_NE(CurrentGalleryTemplate(0), nullptr);
    ASSERT_NE(CurrentGalleryTemplate(1), nullptr);
    TOpenDoc d(kThreePars);
    const std::string start = DumpDocument(d.Doc, kDump);
    d.Caret(0);
    PlayedEventSounds().clear();
    ExecuteCommand(9320);
    EXPECT_EQ(ListKind(d, 0), 0);
    EXPECT_EQ(PlayedEventSounds(), std::vector<int32_t>{kSoundBullets});
    ExecuteCommand(9320);  // bulleted: removed
    EXPECT_EQ(ListKind(d, 0), -1);
    ExecuteCommand(9321);
    EXPECT_EQ(ListKind(d, 0), 1);
    ExecuteCommand(9320);  // numbered: replaced by bullets
    EXPECT_EQ(ListKind(d, 0), 0);
    {
        // With this flag the command applies bullets even to a bulleted paragraph. The scope ends
        // with the block, so the toggling behaviour returns.
        TValueScope<uint32_t> flags{CommandProgressFlags, kProgressApplyListNoToggle};
        ExecuteCommand(9320);  // applied again, not toggled
        EXPECT_EQ(ListKind(d, 0), 0);
    }
    const int32_t steps = d.Doc.UndoIndex + 1;
    // Four toggles have certainly changed the list. Whether applying the same bullets again adds a
    // fifth step is left open, so the count is read from the document and not fixed.
    EXPECT_GE(steps, 4);
    for (int32_t i = 0; i < steps; ++i) d.Doc.Undo();
    EXPECT_EQ(DumpDocument(d.Doc, kDump), start);
}

// Paragraphs 0-1 in one numbered list, 2 plain, 3-4 in a second numbered
// list (made by Start new list on paragraph 3).
struct TwoListsDoc : TOpenDoc {
    TwoListsDoc() : TOpenDoc("a\\par b\\par c\\par d\\par e\\par f\\par") {
        // The last argument is the end paragraph and the one before it the offset there: this
        // selects paragraphs 0 to 4, and 9321 puts all five into one list.
        Doc.SelectRange(0, 0, 0, 1, 4);
        ExecuteCommand(9321);
        // Selects paragraph 2 alone, from its start to offset 1. Being numbered already, it is
        // toggled out while its neighbours keep their shared list.
        Doc.SelectRange(2, 0, 0, 1, 2);
        ExecuteCommand(9321);  // paragraph 2 leaves the list
        // The caret stands in paragraph 3, yet paragraph 4 moves too: the new list takes the items
        // from here to the end of the old one.
        Caret(3);
        ExecuteCommand(9350);  // 3, 4 start a list of their own
    }
};

TEST_F(ParagraphCommandsTest, StartNewListAndResumePreviousList) {
    TwoListsDoc d;
    const int32_t first = d.Par(0).List;
    ASSERT_NE(first, 0);
    EXPECT_EQ(d.Par(1).List, first);
    EXPECT_EQ(d.Par(2).List, 0);
    EXPECT_NE(d.Par(3).List, first);
    EXPECT_EQ(d.Par(3).List, d.Par(4).List);
    EXPECT_EQ(d.Par(5).List, 0);
    const int32_t undo = d.Doc.UndoIndex;
    // The caret is in the second item of the later list, but the whole list joins the earlier one,
    // paragraph 3 included, in one undo step.
    d.Caret(4);
    ExecuteCommand(9351);
    EXPECT_EQ(d.Par(3).List, first);
    EXPECT_EQ(d.Par(4).List, first);
    EXPECT_EQ(d.Doc.UndoIndex, undo + 1);
    // No earlier compatible list: nothing happens.
    d.Caret(0);
    ExecuteCommand(9351);
    EXPECT_EQ(d.Doc.UndoIndex, undo + 1);
    // One undo is enough to part the two lists again, which also shows that the attempt from
    // paragraph 0 left no step on top.
    d.Doc.Undo();
    EXPECT_NE(d.Par(3).List, first);
}

TEST_F(ParagraphCommandsTest, SelectListAndSelectListLevel) {
    TwoListsDoc d;
    d.Caret(1);
    ExecuteCommand(9562);
    const TCompoundFragment& sel = *d.Doc.Selection;
    ASSERT_GE(sel.Count(), 1);
    EXPECT_EQ(sel.GetRange(0)->Start.Par, 0);
    // Paragraph 2 is allowed as the end because a range that takes in paragraph 1's mark may stop
    // at the start of the next paragraph.
    EXPECT_EQ(sel.GetRange(sel.Count() - 1)->End.Par <= 2, true);
    EXPECT_TRUE(d.Doc.PosInSelection(TDocPos{1, 0, 0, 0}));
    EXPECT_FALSE(d.Doc.PosInSelection(TDocPos{3, 0, 0, 0}));
    // Paragraph 1 one level down: the level selection takes it alone.
    d.Caret(1);
    ExecuteCommand(9341);
    d.Caret(1);
    ExecuteCommand(9564);
    EXPECT_TRUE(d.Doc.PosInSelection(TDocPos{1, 0, 0, 0}));
    // Paragraph 0 is still in the same list, but one level higher, so the level selection leaves
    // it out.
    EXPECT_FALSE(d.Doc.PosInSelection(TDocPos{0, 0, 0, 0}));
}

TEST_F(ParagraphCommandsTest, SelectListExpandsTheHeadingsThatHideAnItem) {
    TOpenDoc d(
            "\\pard one\\par \\pard\\outlinelevel0 Heading\\par \\pard two\\par "
            "\\pard\\outlinelevel0 Next\\par \\pard three\\par");
    d.Doc.SelectRange(0, 0, 0, 3, 4);  // every paragraph
    // Bulleting everything first and then taking out the headings leaves paragraphs 0, 2 and 4 in
    // one and the same list; bulleting them one by one might not.
    ExecuteCommand(9320);
    d.Caret(1);
    ExecuteCommand(9320);  // the headings leave the list
    d.Caret(3);
    ExecuteCommand(9320);
    // Both headings have outline level 0, so collapsing paragraph 1 hides paragraph 2 but not the
    // next heading, which hides paragraph 4 in its turn.
    ASSERT_TRUE(ToggleCollapsedHeading(d.Doc, TDocPos{1, 0, 0, 0}));
    ASSERT_TRUE(ToggleCollapsedHeading(d.Doc, TDocPos{3, 0, 0, 0}));
    // Without a hidden item the expansion checked below would prove nothing.
    ASSERT_TRUE(d.Doc.IsParHidden(2));
    d.Caret(0);
    ExecuteCommand(9562);
    EXPECT_TRUE(d.Doc.PosInSelection(TDocPos{2, 0, 0, 0}));
    EXPECT_FALSE(d.Doc.IsParHidden(2));
    // Both headings open, since each hides an item of the list: 1 hides paragraph 2 and 3 hides
    // paragraph 4.
    EXPECT_EQ(d.Par(1).Collapsed, 0);
    EXPECT_EQ(d.Par(3).Collapsed, 0);
}

TEST_F(ParagraphCommandsTest, SelectListKeepsACellMarkOnlyForAWholeCell) {
    TOpenDoc d("\\trowd\\cellx2000\\cellx4000 \\intbl a\\par b\\cell c\\cell\\row d\\par");
    // Paragraphs 0 and 1 share the first cell and paragraph 2 fills the second. Once b leaves the
    // list, the first cell is only partly made of items and the second wholly.
    d.Doc.SelectRange(0, 0, 0, 1, 2);  // a, b and c
    ExecuteCommand(9320);
    d.Caret(1);
    ExecuteCommand(9320);  // b leaves the list
    d.Caret(0);
    ExecuteCommand(9562);
    const TCompoundFragment& sel = *d.Doc.Selection;
    // These make sure that the ranges were found at all; the checks inside the loop would pass on
    // an empty selection.
    bool sawA = false, sawC = false;
    for (const TDocRange& r : sel.Ranges()) {
        if (r.Start.Par == 0) {
            sawA = true;
            // The cell mark ends paragraph 1, which is not an item, so the range for a must stop
            // inside its own paragraph.
            EXPECT_EQ(r.End.Par, 0);
        }
        if (r.Start.Par == 2) {
            sawC = true;
            EXPECT_EQ(r.End.Offset, ParRange(d.Doc, 2).End.Offset);  // the whole cell: its mark too
        }
        EXPECT_NE(r.Start.Par, 1);
    }
    EXPECT_TRUE(sawA && sawC);
}

TEST_F(ParagraphCommandsTest, StyleControlledListShowsItsMessageAndOpensTheStyleSheet) {
    TOpenDoc d(kThreePars);
    d.Caret(0);
    ExecuteCommand(9321);
    // The paragraph's style carries the list.
    TStyle* style = d.Doc.StyleAt(d.Par(0).Style);
    ASSERT_NE(style, nullptr);
    // Giving the style the paragraph's own list handle is what makes the list count as controlled
    // by the style. The name set below is looked for in the message.
    TParFormat styled = style->ParFormat;
    styled.List = d.Par(0).List;
    style->ParFormat = styled;
    style->Name = u"Body";
    const int32_t undo = d.Doc.UndoIndex;
    // Yes accepts the offer to edit the style, which leads to the style sheet hook.
    Answer = kResultYes;
    // A value that is no style number, so that a hook that was never called cannot pass for one
    // opened with the right style.
    int32_t opened = -2;
    TValueScope<TStyleSheetDialog> sheet{StyleSheetDialogHook, [&](TDoc&, int32_t s) {
                                             opened = s;
                                             return std::unique_ptr<TFormatStyleListInfo>();
                                         }};
    ExecuteCommand(9536);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("The \"Remove numbering\" command formats lists directly"), std::string::npos)
            << Messages[0];
    EXPECT_NE(Messages[0].find("associated \"Body\" style"), std::string::npos);
    EXPECT_NE(Messages[0].find("of the \"Body\" style right now?"), std::string::npos);
    EXPECT_EQ(opened, d.Par(0).Style);
    // The command leaves the paragraph alone: no step is recorded and the list is still there,
    // although the question was answered with Yes.
    EXPECT_EQ(d.Doc.UndoIndex, undo);
    EXPECT_NE(d.Par(0).List, 0);
}

TEST_F(ParagraphCommandsTest, BulletChoiceReplacesAWhollySelectedListElseAddsACopy) {
    TOpenDoc d(kThreePars);
    d.Doc.SelectRange(0, 0, 0, 1, 1);
    ExecuteCommand(9320);
    const int32_t handle = d.Par(0).List;
    ASSERT_EQ(d.Par(1).List, handle);
    TValueScope<TBulletChooser> chooser{BulletSymbolChooserHook, [](TDoc&, TListLevel& level) {
                                            level.NumberText = u"\u25A0";
                                            return true;
                                        }};
    d.Doc.SelectRange(0, 0, 0, 1, 1);
    ExecuteCommand(9530);  // both paragraphs selected: the list itself changes
    // The handle stays the same while the level's text changes, so both paragraphs show the new
    // bullet without being touched themselves.
    EXPECT_EQ(d.Par(0).List, handle);
    EXPECT_EQ(HandleTo<TAutoList>(THandle(handle))->Levels[0].NumberText, u"\u25A0");
    const int32_t lists = d.Doc.AutoLists.Count;
    d.Caret(1);
    // Written over the hook directly. The chooser scope is still alive and puts back the value
    // from before the test.
    BulletSymbolChooserHook = [](TDoc&, TListLevel& level) {
        level.NumberText = u"o";
        return true;
    };
    ExecuteCommand(9530);  // one of two: a copy for it
    // Changing the shared list would also alter paragraph 0, which is not selected. So the list is
    // copied, changed, and given to paragraph 1 alone.
    EXPECT_EQ(d.Doc.AutoLists.Count, lists + 1);
    EXPECT_EQ(d.Par(0).List, handle);
    EXPECT_NE(d.Par(1).List, handle);
    EXPECT_EQ(HandleTo<TAutoList>(THandle(d.Par(1).List))->Levels[0].NumberText, u"o");
}

TEST_F(ParagraphCommandsTest, ListDialogHandlesNoneSameIdentityEqualAndNew) {
    TOpenDoc d(kThreePars);
    d.Caret(0);
    ExecuteCommand(9320);
    const int32_t bullets = d.Par(0).List;
    // What the dialog does to the list. The hook holds it by reference, so assigning a new
    // function changes the next run of 9315 without installing the hook again.
    std::function<void(std::unique_ptr<TAutoList>&)> edit;
    TValueScope<TListFormatDialog> dialog{ListFormatDialogHook,
                                          [&](TDoc&, const std::string&, std::unique_ptr<TAutoList>& list, int32_t) {
                                              edit(list);
                                              return true;
                                          }};
    // Same identity, changed: the list is replaced in place.
    edit = [](std::unique_ptr<TAutoList>& list) { list->Levels[0].NumberText = u"+"; };
    ExecuteCommand(9315);
    // An edit that keeps the list's identity must keep its handle too, or other paragraphs in the
    // list would be left behind with the old one.
    EXPECT_EQ(d.Par(0).List, bullets);
    EXPECT_EQ(HandleTo<TAutoList>(THandle(bullets))->Levels[0].NumberText, u"+");
    // A new list (the numbering template): added and applied.
    edit = [](std::unique_ptr<TAutoList>& list) { list = CloneAutoList(*CurrentGalleryTemplate(1)); };
    ExecuteCommand(9315);
    const int32_t numbered = d.Par(0).List;
    EXPECT_NE(numbered, bullets);
    EXPECT_EQ(ListKind(d, 0), 1);
    // An equal one on another paragraph: the existing list is reused.
    d.Caret(1);
    const int32_t lists = d.Doc.AutoLists.Count;
    // The edit still hands over a fresh clone of the numbering template. It equals the list
    // paragraph 0 already uses, so that handle is given out and the count of lists stays the same.
    ExecuteCommand(9315);
    EXPECT_EQ(d.Par(1).List, numbered);
    EXPECT_EQ(d.Doc.AutoLists.Count, lists);
    // None: the list is removed.
    edit = [](std::unique_ptr<TAutoList>& list) { list.reset(); };
    ExecuteCommand(9315);
    EXPECT_EQ(d.Par(1).List, 0);
}

TEST_F(ParagraphCommandsTest, TheListDialogShowsTheLabelSizeTheItemsAgreeOn) {
    TOpenDoc d("\\fs28 one\\par two\\par three\\par");
    d.Doc.SelectRange(0, 0, 0, 1, 1);
    ExecuteCommand(9320);  // bullets on the first two
    const int32_t bullets = d.Par(0).List;
    int32_t shown = 0;
    // Undefined means that the dialog leaves the size alone; any other value is written into the
    // level as if the user had chosen it.
    int32_t given = kUndefined32;
    TValueScope<TListFormatDialog> dialog{ListFormatDialogHook,
                                          [&](TDoc&, const std::string&, std::unique_ptr<TAutoList>& list, int32_t) {
                                              shown = list->Levels[0].LabelCharFormat[kCharSize];
                                              if (given != kUndefined32)
                                                  list->Levels[0].LabelCharFormat[kCharSize] = given;
                                              // The dialog is confirmed each time, so an unchanged
                                              // document below comes from comparing the result and
                                              // not from a cancelled dialog.
                                              return true;
                                          }};
    d.Caret(0);
    const int32_t steps = d.Doc.UndoIndex;
    ExecuteCommand(9315);
    // The level defines no size of its own; 28 comes from the text of the items, both set with
    // \fs28, which RTF counts in half points (14 pt).
    EXPECT_EQ(shown, 28);
    // The size shown and left alone changes nothing.
    EXPECT_EQ(HandleTo<TAutoList>(THandle(bullets))->Levels[0].LabelCharFormat[kCharSize], kUndefined32);
    // The size filled in for display must be taken out again before the comparison, or a plain OK
    // would count as a change and record a step.
    EXPECT_EQ(d.Doc.UndoIndex, steps);
    // A size chosen in the dialog is kept.
    given = 40;
    ExecuteCommand(9315);
    EXPECT_EQ(HandleTo<TAutoList>(THandle(bullets))->Levels[0].LabelCharFormat[kCharSize], 40);
    // Items of two sizes show none.
    given = kUndefined32;
    // Opening this document makes it the active one, so the commands that follow go to it although
    // d still exists.
    TOpenDoc mixed("\\fs28 one\\par\\fs20 two\\par");
    mixed.Doc.SelectRange(0, 0, 0, 1, 1);
    ExecuteCommand(9320);
    mixed.Caret(0);
    ExecuteCommand(9315);
    // The items have sizes 28 and 20. The earlier runs left 28 in shown, so an undefined value
    // here can only come from this run.
    EXPECT_EQ(shown, kUndefined32);
}

TEST_F(ParagraphCommandsTest, DialogsAndPanelsThatAreNotThereSaySo) {
    TOpenDoc d(kThreePars);
    const std::string start = DumpDocument(d.Doc, kDump);
    for (int32_t id : {9000, 9285, 9300, 9315, 9060, 9600}) ExecuteCommand(id);
    // One message for each of the six commands: none stays silent and none reports twice.
    EXPECT_EQ(Messages.size(), 6u);
    for (const std::string& m : Messages) EXPECT_NE(m.find("is not available yet"), std::string::npos) << m;
    EXPECT_EQ(DumpDocument(d.Doc, kDump), start);
    // With a hook installed, the same command 9000 works. The hook also writes to fields outside
    // the dialog's reach, and the command must take over the indent and drop those.
    TValueScope<TParagraphDialog> dialog{ParagraphDialogHook, [](TParFormat& f, int32_t mode, int32_t) {
                                             EXPECT_EQ(mode, 0);
                                             f.RightIndent = 1440;
                                             // What the dialog may not set.
                                             f.List = 12345;
                                             f.InTable = 1;
                                             f.Borders = 30000;
                                             f.Style = 77;
                                             return true;
                                         }};
    d.Caret(2);
    ExecuteCommand(9000);
    EXPECT_EQ(d.Par(2).RightIndent, 1440);
    // The document's own values survive, not the hook's 12345, 1, 30000 and 77. A list or style
    // number that does not exist would otherwise get into the paragraph.
    EXPECT_EQ(d.Par(2).List, 0);
    EXPECT_EQ(d.Par(2).InTable, 0);
    EXPECT_EQ(d.Par(2).Borders, 0);
    EXPECT_EQ(d.Par(2).Style, 0);
    EXPECT_EQ(d.Par(1).RightIndent, 0);
}

}  // namespace
}  // namespace vlx

namespace vlx {
namespace {

// Every command of both blocks on hostile selections: an empty document,
// the caret on the end mark, a table with a note, and a multiple selection
// of thousands of ranges. Nothing crashes, and undoing every step gives the
// document back.
TEST_F(ParagraphCommandsTest, EveryCommandOnHostileSelectionsUndoesCleanly) {
    // The fixture registers the paragraph commands alone; the second block of numbers, from 12000,
    // needs these.
    InstallFontCommands();
    std::string words;
    for (int32_t i = 0; i < 2000; ++i) words += "w ";
    const std::string bodies[] = {
            "\\par",
            "\\trowd\\cellx2000\\cellx4000 \\intbl a{\\super\\chftn{\\footnote\\chftn note}}\\cell b\\cell\\row "
            "end\\par",
            words + "\\par",
    };
    for (const std::string& body : bodies) {
        TOpenDoc d(body);
        // The length picks out the body of words: it has 4,004 characters and the table body 95. A
        // table body grown past 100 would get the ranges below, which do not fit its text.
        if (body.size() > 100) {
            TPooledFragment ranges(AcquireFragment());
            // Range i covers the single letter at offset 2i, for example 2 to 3 for i = 1. The
            // space between neighbours keeps the 2,000 ranges apart.
            for (int32_t i = 0; i < 2000; ++i) ranges->Add(TDocRange{{0, 2 * i, 0, 0}, {0, 2 * i + 1, 0, 0}});
            d.Doc.Selection->Assign(*ranges);
            // The ranges were assigned to the selection directly, so the document has to be told.
            d.Doc.SelectionChanged();
        } else {
            d.Caret(d.Doc.Pars.Count - 1);
        }
        const std::string start = DumpDocument(d.Doc, kDump);
        // The commands run one after another on the same document, so each meets what the earlier
        // ones left behind. Message boxes are answered by the fixture and cannot hold up the run.
        for (int32_t id = 9000; id <= 9625; ++id) ExecuteCommand(id);
        for (int32_t id = 12000; id <= 12600; ++id)
            if (id != 12310) ExecuteCommand(id);
        while (d.Doc.UndoIndex >= 0) d.Doc.Undo();
        // Names the failing body by its first 40 characters, as the body of words is thousands
        // long.
        EXPECT_EQ(DumpDocument(d.Doc, kDump), start) << body.substr(0, 40);
    }
}

}  // namespace
}  // namespace vlx
