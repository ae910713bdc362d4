// The picture layout, z-order and formatting-comparison commands through
// the command system.

#include "ui/shell/picture_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "editing/clipboard_manager.h"
#include "editing/selection_commands.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/table_commands.h"

namespace vlx {
namespace {

// Runs picture and formatting-comparison commands by id against a small RTF document built in
// memory, then checks the shape properties, selection, clipboard result or undo history they
// leave. PictHex() and FloatingShape() supply the pictures, each fixture's Rtf() supplies the text
// around them, and the shared SetUp() reads that text, paginates it and makes the document active,
// because ExecuteCommand() is given nothing but an id. Undo is checked by comparing a Dump() from
// before the command with one taken after Undo(): equal strings mean that the step gave everything
// back.
std::string PictHex() {
    // Binary mode matters: newline translation would change bytes of the PNG before they are
    // turned into hex.
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    return "{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Hex(png) + "}";
}

// A floating picture wrapping as wr says, named by its description.
std::string FloatingShape(const char* name, int32_t z, int32_t wr) {
    // The box of 1440 by 720 twips, one inch by half an inch, matches the goal size in PictHex().
    // The name goes into the RTF unescaped, so it must not contain braces or backslashes.
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720\\shpwr" + std::to_string(wr) + "\\shpz" +
           std::to_string(z) + "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzDescription}{\\sv " + name +
           "}}{\\sp{\\sn pib}{\\sv " + PictHex() + "}}}}";
}

// The members depend on their order. Window is built on Doc, and Hook writes into Messages, so
// each is declared after what it uses and is destroyed before it.
struct PictureCommandsTest : ::testing::Test {
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    // While the fixture lives, message boxes are recorded and answered with OK instead of waiting
    // for a user.
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};

    // SetUp() calls this virtually, so a derived fixture changes the document just by overriding
    // it. Here A has z-order 0 and B has 1, both anchored in the first paragraph with the same
    // wrap.
    virtual std::string Rtf() {
        return "{\\rtf1\\ansi Anchor A" + FloatingShape("A", 0, 2) + FloatingShape("B", 1, 2) +
               " more text here\\par second paragraph\\par}";
    }
    void SetUp() override {
        InstallPictureTableCommands();
        // A fatal failure here leaves SetUp() at once and the test body is skipped, but TearDown()
        // still runs.
        ASSERT_NE(ReadRtfText(Doc, Rtf()), 0);
        Doc.Form = &Window;
        // Shape rectangles come from the layout, so the whole document is paginated before a test
        // reads them.
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    void TearDown() override {
        // The document stops being the active one before it loses its form, and both happen before
        // the members are destroyed.
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
    }
    // Finds the first shape whose description equals the name and gives null when there is none.
    // The tests use the result unchecked, so they may pass only names that their Rtf() wrote.
    TShape* Named(std::u16string_view name) {
        for (TShape* s : Doc.Shapes)
            if (s->Props.Description == name) return s;
        return nullptr;
    }
    void SelectShapes(std::initializer_list<const char16_t*> names) {
        // Fills the list directly instead of selecting by a command, so what an earlier step
        // selected has to be cleared first.
        Doc.SelectedShapes.Clear();
        for (const char16_t* n : names) Doc.SelectedShapes.Add(Named(n));
    }
    std::string Dump() {
        // Paginating first means that two dumps are compared with the layout finished in both.
        Doc.PaginateToEnd();
        return DumpDocument(Doc, kDumpNoTimes);
    }
};

TEST_F(PictureCommandsTest, LayoutItemsSetTheWrapKindAndProperties) {
    struct TCase {
        int32_t Id;
        int32_t Wrap;
        int32_t Behind;  // property 954, 0x80000000 when not stored
    };
    // The lowest int32_t value cannot be confused with a stored 0 or 1.
    constexpr int32_t kNone = int32_t(0x80000000);
    // The cases build on each other, with no undo in between. 15085 therefore has to remove the
    // property that 15084 stored, and 15086 has to store it again.
    for (const TCase& c :
         {TCase{15082, kWrapSquare, kNone}, TCase{15083, kWrapTopBottom, kNone}, TCase{15084, kWrapNone, 1},
          TCase{15085, kWrapNone, kNone}, TCase{15086, kWrapTight, 1}, TCase{15087, kWrapThrough, 1}}) {
        SelectShapes({u"A"});
        ExecuteCommand(c.Id);
        const TShapeProps& props = Named(u"A")->Props;
        EXPECT_EQ(props.WrapType, c.Wrap) << c.Id;
        // Has() is asked first so that a property that is absent is told apart from one stored as
        // 0.
        EXPECT_EQ(props.Has(kSpBehindDocument) ? props.GetValue(kSpBehindDocument) : kNone, c.Behind) << c.Id;
    }
    // Tight wrap traced wrap points from the picture.
    EXPECT_FALSE(Named(u"A")->Props.WrapPolygon.empty());
}

TEST_F(PictureCommandsTest, PositionItemsSetTheNinePositionsAndSquareWrap) {
    // The vertical position changes fastest. For 15099 the difference is 2, giving horizontal 2 /
    // 3 + 1 = 1 and vertical 2 % 3 + 1 = 3; for 15101 it is 4, giving 2 and 2.
    for (int32_t id = 15097; id <= 15105; ++id) {
        SelectShapes({u"A", u"B"});
        ExecuteCommand(id);
        for (const char16_t* n : {u"A", u"B"}) {
            const TShapeProps& props = Named(n)->Props;
            EXPECT_EQ(props.GetValue(kSpPosH), (id - 15097) / 3 + 1) << id;
            EXPECT_EQ(props.GetValue(kSpPosV), (id - 15097) % 3 + 1) << id;
            EXPECT_EQ(props.GetValue(kSpPosRelH), 0) << id;
            EXPECT_EQ(props.GetValue(kSpPosRelV), 0) << id;
            EXPECT_EQ(props.WrapType, kWrapSquare) << id;
        }
    }
}

// The anchor paragraph starts lower on the page, so that the two vertical
// relations give different stored positions for one place.
struct PicturePlacementTest : PictureCommandsTest {
    std::string Rtf() override {
        return "{\\rtf1\\ansi first\\par second\\par third\\par Anchor A" + FloatingShape("A", 0, 2) +
               " text\\par last\\par}";
    }
};

TEST_F(PicturePlacementTest, MoveWithTextAndFixedPositionKeepTheShapesPlaceOnThePage) {
    // This dump also paginates, so it must come before the rectangle is copied below.
    const std::string start = Dump();
    TShape& a = *Named(u"A");
    const TRect place = a.Rect;
    const int32_t relation = a.Props.GetValue(kSpPosRelV);
    // Relations 2 and 3 both count as moving with the text.
    const bool moves = relation == 2 || relation == 3;
    // The command that differs from the starting relation goes first. In the other order the first
    // command would change nothing, and the two undos at the end would be one too many.
    for (const int32_t id : {moves ? 15096 : 15095, moves ? 15095 : 15096}) {
        SelectShapes({u"A"});
        ExecuteCommand(id);
        EXPECT_EQ(a.Props.GetValue(kSpPosRelV), id == 15095 ? 2 : 0) << id;
        // Called for its pagination: the rectangle is only worth comparing once the new relation
        // has been laid out.
        Dump();
        EXPECT_EQ(a.Rect.Top, place.Top) << id;
        EXPECT_EQ(a.Rect.Bottom, place.Bottom) << id;
        EXPECT_EQ(a.Rect.Left, place.Left) << id;
        // Again: nothing to change, no step.
        const int32_t steps = Doc.UndoIndex;
        ExecuteCommand(id);
        EXPECT_EQ(Doc.UndoIndex, steps) << id;
    }
    // One undo for each of the two commands; the repeated calls added none.
    Doc.Undo();
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
}

TEST_F(PictureCommandsTest, EditWrapPointsMakesTheWrapTightAndSwitchesTheEditingOnAndOff) {
    const std::string start = Dump();
    SelectShapes({u"A", u"B"});
    // Both pictures already have a wrap to edit, but the command acts on a single one, so no shape
    // becomes active and the dump stays the same.
    ExecuteCommand(15088);  // two pictures: nothing
    EXPECT_EQ(Doc.ActiveShape, nullptr);
    EXPECT_EQ(Dump(), start);
    SelectShapes({u"A"});
    ExecuteCommand(15088);
    EXPECT_EQ(Named(u"A")->Props.WrapType, kWrapTight);
    EXPECT_FALSE(Named(u"A")->Props.WrapPolygon.empty());
    EXPECT_EQ(Doc.ActiveShape, Named(u"A"));
    ExecuteCommand(15088);  // off again; the wrap stays
    EXPECT_EQ(Doc.ActiveShape, nullptr);
    EXPECT_EQ(Named(u"A")->Props.WrapType, kWrapTight);
    // A single undo is enough: the tight wrap and its points are one step, and switching the
    // editing on and off adds no other.
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
    // With the option, a lone picture made wrap through is edited at once.
    const TValueScope<int32_t> option(GeneralOptions.FlagsDOff, GeneralOptions.FlagsDOff | kFlagsDOffEditLoneShapeWrap);
    SelectShapes({u"B"});
    ExecuteCommand(15087);
    EXPECT_EQ(Doc.ActiveShape, Named(u"B"));
}

TEST_F(PictureCommandsTest, ReduceQualityGivesTheSelectedPictureFewerColoursInOneStep) {
    const std::string start = Dump();
    SelectShapes({u"A"});
    ExecuteCommand(15050);  // 2 colours
    EXPECT_NE(Dump(), start);
    // The neighbour keeps its place in the z-order, so changing the picture data of A did not
    // renumber the shapes.
    EXPECT_EQ(Named(u"B")->Props.ZOrder, 1);
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
    // The undo above used up the history, which shows that reading the RTF and reducing the
    // colours left no further step.
    EXPECT_FALSE(Doc.CanUndo());
}

// A drop cap running into the paragraph after it.
struct DropCapCommandsTest : PictureCommandsTest {
    std::string Rtf() override {
        // The letter is a paragraph of its own, three lines deep. Its size \fs96 is in
        // half-points, 48 points, and \sl-960 fixes the line at 960 twips, which is 48 points too.
        return "{\\rtf1 \\pard\\sl-960\\slmult0\\keepn\\dropcapli3\\dropcapt1\\dxfrtext60{\\fs96 D}\\par"
               "\\pard rop caps run on\\par second\\par}";
    }
};

TEST_F(DropCapCommandsTest, RemoveDropCapTakesTheCaretsDropCapAwayInOneStep) {
    const std::string start = Dump();
    ASSERT_NE(Doc.Par(0)->Flags & kParHasDropCap, 0);
    Doc.PlaceCaret(TDocPos{0, 0, 0, 0}, 0);
    ExecuteCommand(15132);
    EXPECT_EQ(Doc.Par(0)->Flags & kParHasDropCap, 0);
    // "D" and "rop" began in separate paragraphs, so finding "Drop" in paragraph 0 shows that the
    // two were joined.
    EXPECT_EQ(TextBetween(Doc, ParRange(Doc, 0), 0).substr(0, 4), u"Drop");
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
}

TEST_F(DropCapCommandsTest, SelectDropCapSelectsTheCaretsDropCap) {
    Doc.PlaceCaret(TDocPos{0, 0, 0, 0}, 0);
    ExecuteCommand(15131);
    // Checked fatally because the next line reads the first range of the selection.
    ASSERT_TRUE(Doc.HasSelection());
    EXPECT_EQ(TextBetween(Doc, *Doc.Selection->GetRange(0), 0).substr(0, 1), u"D");
}

// Two in-line pictures among words, then a horizontal line.
struct PictureSelectionTest : PictureCommandsTest {
    std::string Rtf() override {
        return "{\\rtf1\\ansi one " + PictHex() + " two " + PictHex() +
               " three\\par {\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}}}\\par four\\par}";
    }
    void SetUp() override {
        // The base set-up has to load and activate the document before there is anything to
        // select. Each test then starts with everything selected.
        PictureCommandsTest::SetUp();
        InstallEditCommands();
        SelectAll(Doc);
    }
    void TearDown() override {
        PictureCommandsTest::TearDown();
        ClipboardManager()->Close();
        // Emptying the clipboard keeps a copied picture from reaching a later test. Windows
        // requires it to be open for that; if it cannot be opened, this is skipped.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    // Writes each range as paragraph:offset-paragraph:offset, so "0:4-0:5" is one character in the
    // first paragraph. Without a selection the list is empty.
    std::vector<std::string> Ranges() {
        std::vector<std::string> ranges;
        if (!Doc.HasSelection()) return ranges;
        for (const TDocRange& r : Doc.Selection->Ranges())
            ranges.push_back(std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" +
                             std::to_string(r.End.Par) + ":" + std::to_string(r.End.Offset));
        return ranges;
    }
    // The paragraph's characters without its mark, each object as
    // kPlainObject.
    std::u16string Text(int32_t par) {
        const TParText text(*Doc.Par(par));
        std::u16string chars;
        // Length counts the paragraph mark, so the loop stops one short: a length of 18 gives 17
        // characters, and a length of 1 gives an empty string.
        for (int32_t k = 0; k + 1 < Doc.Par(par)->Length; ++k) chars += text.At(k);
        return chars;
    }
};

TEST_F(PictureSelectionTest, SelectPictureAndSelectHorizontalLineSelectTheirObjectsInTheSelection) {
    const std::u16string object(1, kPlainObject);
    // Fixes the offsets used below: "one " fills 0 to 3, the first picture is at 4, " two " fills
    // 5 to 9 and the second picture is at 10.
    ASSERT_EQ(Text(0), u"one " + object + u" two " + object + u" three");
    ExecuteCommand(15045);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"0:4-0:5", "0:10-0:11"}));
    // The first command narrowed the selection to the pictures, so the line in paragraph 1 must be
    // selected again.
    SelectAll(Doc);
    ExecuteCommand(15115);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"1:0-1:1"}));
    // Without a picture in the selection, the selection stays.
    Doc.SelectRange(0, 0, 0, 3, 0);
    ExecuteCommand(15045);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"0:0-0:3"}));
    EXPECT_FALSE(Doc.CanUndo());
}

TEST_F(PictureSelectionTest, DeletePictureAndDeleteHorizontalLineTakeThemAwayInOneStepEach) {
    const std::string start = Dump();
    ExecuteCommand(15047);
    // The blanks on both sides of each picture stay, hence the double spaces.
    EXPECT_EQ(Text(0), u"one  two  three");
    EXPECT_EQ(Text(1), std::u16string(1, kPlainObject));
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
    SelectAll(Doc);
    ExecuteCommand(15120);
    // Only the line goes; its paragraph remains, empty.
    EXPECT_EQ(Text(1), u"");
    // 15 characters of text and two picture objects.
    EXPECT_EQ(Text(0).size(), 17u);  // the pictures stay
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
    // Text without a picture stays, whatever shapes are selected.
    Doc.SelectRange(2, 0, 0, 4, 2);
    Doc.SelectedShapes.Add(*Doc.Shapes.begin());
    ExecuteCommand(15047);
    EXPECT_EQ(Dump(), start);
    EXPECT_FALSE(Doc.CanUndo());
}

TEST_F(PictureSelectionTest, CopyPictureCopiesThePicturesAndGivesTheSelectionBack) {
    const std::string start = Dump();
    // Offsets 2 to 12 take in both pictures and also some text around them, which must not be
    // copied.
    Doc.SelectRange(0, 2, 0, 12, 0);
    ExecuteCommand(15046);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"0:2-0:12"}));
    EXPECT_EQ(Dump(), start);
    // With the selection gone, the paste inserts at the caret in front of "four" instead of
    // replacing the copied range.
    Doc.ClearSelection(0);
    Doc.PlaceCaret(TDocPos{2, 0, 0, 0}, 0);
    ExecuteCommand(3360);
    std::u16string pasted;
    // Reads to the end of the main story because the paste adds a paragraph; the bars show where
    // each one ends.
    for (int32_t p = 2; p < Doc.StoryParCounts[kStoryMain]; ++p) pasted += Text(p) + u"|";
    // The two pictures, a paragraph each, before the smart-spaced word.
    const std::u16string object(1, kPlainObject);
    EXPECT_EQ(pasted, object + u"|" + object + u" four|");
}

TEST_F(PictureCommandsTest, UnchangedShapesAreDroppedAndOneStepFormatsTheRest) {
    const std::string start = Dump();
    SelectShapes({u"A", u"B"});
    ExecuteCommand(15082);  // both wrap square already
    EXPECT_EQ(Dump(), start);
    EXPECT_FALSE(Doc.CanUndo());
    // Now both shapes differ from the wanted wrap, and one undo has to bring back both.
    ExecuteCommand(15083);
    EXPECT_EQ(Named(u"A")->Props.WrapType, kWrapTopBottom);
    EXPECT_EQ(Named(u"B")->Props.WrapType, kWrapTopBottom);
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
}

TEST_F(PictureCommandsTest, ZOrderMovesTheSelectedShapesAndBringToFrontWithoutOneDoesNothing) {
    const std::string start = Dump();
    Doc.SelectedShapes.Clear();
    // Called directly to see the return value: the command counts as handled even with no shape
    // selected.
    EXPECT_TRUE(RunPictureCommand(CommandManager(), Doc, 15092));
    EXPECT_EQ(Dump(), start);
    SelectShapes({u"A"});
    ExecuteCommand(15092);
    EXPECT_GT(Named(u"A")->Props.ZOrder, Named(u"B")->Props.ZOrder);
    Doc.Undo();
    EXPECT_EQ(Dump(), start);
}

TEST_F(PictureCommandsTest, CompareFormattingStepsThroughItsStates) {
    // A reference to the state kept for this document, so setting State to 0 restarts the sequence
    // between the parts of the test.
    TCompareFormatting& compare = CompareFormattingOf(Doc);
    compare.State = 0;
    Doc.ClearSelection(0);
    ExecuteCommand(17005);  // nothing selected: wait for a selection
    EXPECT_EQ(compare.State, 1);
    ExecuteCommand(17005);
    EXPECT_EQ(compare.State, 1);
    compare.State = 0;
    Doc.SelectRange(0, 0, 0, 6, 0);
    ExecuteCommand(17005);  // one range: the first fragment
    EXPECT_EQ(compare.State, 2);
    EXPECT_EQ(compare.Fragments[0].End.Offset, 6);
    // A further call with the first fragment already taken goes back to waiting.
    ExecuteCommand(17005);
    EXPECT_EQ(compare.State, 1);
    compare.State = 0;
    Doc.SelectRange(0, 0, 0, 6, 0);
    Doc.Selection->Add(TDocRange{TDocPos{1, 0, 0, 0}, TDocPos{1, 6, 0, 0}});
    // Add() works on the selection object itself, so the document is told of the change by hand.
    Doc.SelectionChanged();
    ASSERT_EQ(Doc.Selection->Count(), 2);
    ExecuteCommand(17005);  // two ranges: straight to both
    EXPECT_EQ(compare.State, 3);
    EXPECT_EQ(compare.Fragments[1].Start.Par, 1);
}

}  // namespace
}  // namespace vlx
