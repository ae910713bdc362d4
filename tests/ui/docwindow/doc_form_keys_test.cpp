// The document window's keys: the ones it takes itself (Enter at a row end,
// Tab in tables), hot keys and dead keys, the caret keys over a small
// document, characters from the Alt+keypad entry, and input-method
// composition through the platform's input-method layer.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/typing.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "platform/kernel/clock.h"
#include "platform/user/ime.h"
#include "platform/user/input.h"
#include "platform/user/window_manager.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/platform/user/keyboard_fixture.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form_keys.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {
namespace {

constexpr LPARAM kAltBit = LPARAM(1) << 29;

const char* const kTable = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 before\par)"
                           R"(\trowd\cellx2000\cellx4000\pard\intbl a\cell b\cell\row)"
                           R"(\pard after\par})";

struct TKeysFixture : ::testing::Test {
    THotKeyManager hotKeys;
    TDoc doc;
    TDocFormBase window{doc};
    TDocFormKeys keys;
    std::vector<int32_t> ran;
    std::vector<std::unique_ptr<TValueScope<TBlockHandler>>> handlers;

    void Open(const char* rtf) {
        ASSERT_NE(ReadRtfText(doc, rtf), 0);
        doc.Form = &window;
        doc.PaginateToEnd();
        ActivateDocument(&doc);
    }
    void SetUp() override {
        for (int32_t id : {100, 3000, 6000, 9000, 12000, 90000, 100000})
            handlers.push_back(std::make_unique<TValueScope<TBlockHandler>>(
                    *TCommandManager::HandlerOf(id),
                    TBlockHandler([this](TCommandManager&, int32_t command) { ran.push_back(command); })));
        hotKeys.Environment.DocumentActive = [] { return true; };
    }
    void TearDown() override {
        doc.Form = nullptr;
        ActivateDocument(nullptr);
    }
    // A key press as the window gets it: the key-down, a caret key that
    // nobody took, and the key-up.
    LRESULT Press(uint16_t key, LPARAM keyData = 0) {
        const LRESULT result = DocKeyDown(doc, keys, hotKeys, key, keyData);
        if (result == 0) DocNavigationKey(doc, keys, key, keyData);
        DocKeyUp(doc, keys, hotKeys, key, keyData);
        return result;
    }
};

TEST_F(TKeysFixture, TabMovesBetweenCellsAndEnterIsAHotKey) {
    Open(kTable);
    // Tab goes to the next cell, Shift+Tab back.
    doc.PlaceCaretAtPos(TDocPos{1, 0, 0, 0}, 0);
    EXPECT_EQ(Press(VK_TAB), 1);
    EXPECT_EQ(doc.Caret.Par, 2);
    platform::user::SetKeyDown(VK_SHIFT, true);
    EXPECT_EQ(Press(VK_TAB), 1);
    platform::user::SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(doc.Caret.Par, 1);
    // Enter elsewhere is the hot key of "Insert paragraph end mark".
    EXPECT_EQ(Press(VK_RETURN), 1);
    EXPECT_EQ(ran, std::vector<int32_t>{3000});
}

// Shift+arrows on a block of whole cells grow and shrink it by rows and
// columns around the anchor's cell, and leave the table as text.
// With the option on, Tab at the start of a list paragraph runs the
// demote command (9341) and Backspace the promote command (9340); with the
// option off, Backspace there removes the numbering in
// one undo step and Tab is typed.
TEST_F(TKeysFixture, TabAndBackspaceAtAListItemsStartChangeItsLevel) {
    Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\\f0\\fs24 "
         "\\pard\\ls1\\fi-360\\li720 One\\par\\pard\\ls1\\fi-360\\li720 Two\\par}");
    const TValueScope<int32_t> option(EditOptions.Flags, EditOptions.Flags | kEditTabChangesListLevel);
    doc.PlaceCaretAt(1, 0, kCaretCollapse, 0);
    EXPECT_EQ(Press(VK_TAB), 1);
    EXPECT_EQ(Press(VK_BACK), 1);
    EXPECT_EQ(ran, (std::vector<int32_t>{9341, 9340}));

    EditOptions.Flags &= ~kEditTabChangesListLevel;
    doc.PlaceCaretAt(1, 0, kCaretCollapse, 0);
    const int32_t undo = doc.UndoIndex;
    Press(VK_BACK);
    EXPECT_EQ(doc.Par(1)->Format.List, 0);
    EXPECT_NE(doc.Par(0)->Format.List, 0);
    EXPECT_EQ(doc.UndoIndex, undo + 1);
}

TEST_F(TKeysFixture, ShiftArrowsStepABlockOfWholeCells) {
    Open(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 before\par)"
         R"(\trowd\cellx1500\cellx3000\cellx4500\pard\intbl a1\cell b1\cell c1\cell\row)"
         R"(\trowd\cellx1500\cellx3000\cellx4500\pard\intbl a2\cell b2\cell c2\cell\row)"
         R"(\trowd\cellx1500\cellx3000\cellx4500\pard\intbl a3\cell b3\cell c3\cell\row)"
         R"(\pard after\par})");
    // Paragraphs: before (0); a1 b1 c1 end (1-4); a2 b2 c2 end (5-8);
    // a3 b3 c3 end (9-12); after (13). The block starts at b2.
    const auto cellsSelected = [&] {
        std::vector<int32_t> starts;
        for (const TDocRange& r : doc.Selection->Ranges()) starts.push_back(r.Start.Par);
        return starts;
    };
    doc.SelectRange(6, 0, 0, doc.ParLength(6), 6);
    ASSERT_TRUE(IsCellSelection(doc));
    ASSERT_EQ(doc.Anchor.Par, 6);
    struct TStep {
        uint16_t Key;
        std::vector<int32_t> Cells;
    };
    // The caret is on the side of the block that moves: after Up it is at
    // the block's top left, after Right at its bottom right.
    const TStep steps[] = {
            {VK_DOWN, {6, 10}},
            {VK_RIGHT, {6, 7, 10, 11}},
            {VK_UP, {6, 7}},
            {VK_UP, {2, 3, 6, 7}},
            {VK_LEFT, {1, 2, 3, 5, 6, 7}},
            {VK_RIGHT, {2, 3, 6, 7}},
            {VK_DOWN, {6, 7}},
            {VK_LEFT, {6}},
            {VK_UP, {2, 6}},
    };
    platform::user::SetKeyDown(VK_SHIFT, true);
    for (const TStep& step : steps) {
        Press(step.Key);
        EXPECT_TRUE(IsCellSelection(doc)) << step.Key;
        EXPECT_EQ(cellsSelected(), step.Cells) << step.Key;
        EXPECT_TRUE(doc.PosInSelection(doc.Anchor)) << step.Key;
    }
    // Above the first row: the selection goes on as text, to the end of the
    // paragraph before the table.
    Press(VK_UP);
    platform::user::SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_FALSE(IsCellSelection(doc));
}

// Arrow keys move a selected floating shape by 20 twips, 160 once a run has
// lasted two seconds; Shift+Right grows a 1440 x 720 shape by 80 x 40.
TEST_F(TKeysFixture, ArrowKeysMoveAndShiftArrowsGrowASelectedShape) {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    std::string hex;
    for (const unsigned char c : std::string(std::istreambuf_iterator<char>(in), {})) {
        hex += "0123456789abcdef"[c >> 4];
        hex += "0123456789abcdef"[c & 15];
    }
    const std::string rtf =
            R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Anchor{\shp{\*\shpinst\shpleft0\shptop0\shpright1440)"
            R"(\shpbottom720\shpwr3\shpz0{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict\pngblip )" +
            hex + "}}}}} text\\par}";
    Open(rtf.c_str());
    ASSERT_EQ(doc.Shapes.Count, 1);
    TShape& shape = *doc.Shapes.First();
    doc.SelectedShapes.Add(&shape);
    const TRect start = shape.Props.Bounds;
    EXPECT_EQ(Press(VK_RIGHT), 1);
    EXPECT_EQ(shape.Props.Bounds.Left, start.Left + 20);
    EXPECT_EQ(shape.Props.GetValue(kSpPosH), 0);
    EXPECT_EQ(Press(VK_DOWN), 1);
    EXPECT_EQ(shape.Props.Bounds.Top, start.Top + 20);
    // A run of presses held for more than two seconds: 160 twips a step.
    keys.ShapeKeyMoveStart = int64_t(GetTickCount64()) - 2500;
    EXPECT_EQ(DocKeyDown(doc, keys, hotKeys, VK_LEFT, 0), 1);
    EXPECT_EQ(shape.Props.Bounds.Left, start.Left + 20 - 160);
    DocKeyUp(doc, keys, hotKeys, VK_LEFT, 0);
    EXPECT_EQ(keys.ShapeKeyMoveStart, 0);
    const TRect moved = shape.Props.Bounds;
    platform::user::SetKeyDown(VK_SHIFT, true);
    EXPECT_EQ(Press(VK_RIGHT), 1);
    platform::user::SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(shape.Props.Bounds.Width(), moved.Width() + 80);
    EXPECT_EQ(shape.Props.Bounds.Height(), moved.Height() + 40);
    // Each press is one undo step: four undos give back the start.
    for (int i = 0; i < 4; ++i) doc.Undo();
    EXPECT_EQ(shape.Props.Bounds, start);
    doc.SelectedShapes.Clear();
}

TEST_F(TKeysFixture, EnterAtARowEndAddsARowAndOneUndoTakesItAway) {
    Open(kTable);
    const int32_t pars = doc.Pars.Count;
    ASSERT_TRUE(IsRowEndPar(doc, 3));
    // Reached as a person does: End of the last cell, then Right.
    doc.PlaceCaretAtPos(TDocPos{2, 0, 0, 0}, 0);
    Press(VK_END);
    Press(VK_RIGHT);
    ASSERT_EQ(doc.Caret.Par, 3);
    EXPECT_EQ(Press(VK_RETURN), 1);
    EXPECT_TRUE(ran.empty());
    ASSERT_EQ(doc.Pars.Count, pars + 3);
    EXPECT_TRUE(IsTablePar(doc, 4));
    EXPECT_TRUE(IsRowEndPar(doc, 6));
    EXPECT_TRUE(SameTable(doc, 1, 6));
    EXPECT_EQ(doc.ParLength(7), 6);  // "after" stays below the table
    doc.Undo();
    EXPECT_EQ(doc.Pars.Count, pars);
    // With a selection, Enter is the hot key again.
    doc.SelectDocRange(TDocRange{{1, 0, 0, 0}, {1, 1, 0, 0}}, 0);
    EXPECT_EQ(Press(VK_RETURN), 1);
    EXPECT_EQ(ran, std::vector<int32_t>{3000});
    EXPECT_EQ(doc.Pars.Count, pars);
}

TEST_F(TKeysFixture, ADeadKeyDefersEnterToItsKeyUpAndCtrlPageUpIsAHotKey) {
    Open(kTable);
    keys.PendingDeadChar = '^';
    EXPECT_EQ(DocKeyDown(doc, keys, hotKeys, VK_RETURN, 0), 1);
    EXPECT_TRUE(ran.empty());
    DocKeyUp(doc, keys, hotKeys, VK_RETURN, 0);
    EXPECT_EQ(ran, std::vector<int32_t>{3000});
    EXPECT_FALSE(keys.DeferredEnter);
    keys.PendingDeadChar = 0;
    const TDocPos caret = doc.Caret;
    platform::user::SetKeyDown(VK_CONTROL, true);
    EXPECT_EQ(Press(VK_PRIOR), 1);
    EXPECT_EQ(Press(VK_NEXT), 1);
    platform::user::SetKeyDown(VK_CONTROL, false);
    EXPECT_EQ(ran, (std::vector<int32_t>{3000, 4225, 4226}));
    EXPECT_TRUE(SameDocPos(doc.Caret, caret));
}

TEST_F(TKeysFixture, CaretKeysMoveAndExtendOverASmallDocument) {
    Open(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 one two\par three\par})");
    struct TCase {
        uint16_t Key;
        bool Shift;
        bool Ctrl;
        TDocPos Caret;
        bool Selected;
    };
    const TCase cases[] = {
            {VK_RIGHT, false, false, {0, 1, 0, 0}, false}, {VK_RIGHT, true, false, {0, 2, 0, 0}, true},
            {VK_LEFT, false, false, {0, 1, 0, 0}, false},  {VK_RIGHT, false, true, {0, 4, 0, 0}, false},
            {VK_END, false, false, {0, 7, 0, 0}, false},   {VK_HOME, true, false, {0, 0, 0, 0}, true},
            {VK_DOWN, false, false, {1, 0, 0, 0}, false},  {VK_END, false, false, {1, 5, 0, 0}, false},
            {VK_UP, false, false, {0, 5, 0, 0}, false},    {VK_DOWN, false, true, {1, 0, 0, 0}, false},
            {VK_UP, false, true, {0, 0, 0, 0}, false},     {VK_END, true, true, {1, 6, 0, 0}, true},
            {VK_HOME, false, true, {0, 0, 0, 0}, false},   {VK_NEXT, false, false, {1, 5, 0, 0}, false},
            {VK_PRIOR, false, false, {0, 0, 0, 0}, false}, {VK_LEFT, false, false, {0, 0, 0, 0}, false},
    };
    doc.PlaceCaretAtPos(TDocPos{0, 0, 0, 0}, 0);
    for (const TCase& c : cases) {
        platform::user::SetKeyDown(VK_SHIFT, c.Shift);
        platform::user::SetKeyDown(VK_CONTROL, c.Ctrl);
        EXPECT_EQ(Press(c.Key), 0) << c.Key;
        platform::user::SetKeyDown(VK_SHIFT, false);
        platform::user::SetKeyDown(VK_CONTROL, false);
        EXPECT_TRUE(SameDocPos(doc.Caret, c.Caret))
                << c.Key << " " << c.Shift << c.Ctrl << ": " << doc.Caret.Par << "," << doc.Caret.Offset;
        EXPECT_EQ(doc.HasSelection(), c.Selected) << c.Key << " " << c.Shift << c.Ctrl;
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(TKeysFixture, KeypadCharactersAreNotTypedTwiceAndLockKeysAreNoted) {
    Open(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 one\par})");
    doc.PlaceCaretAtPos(TDocPos{0, 3, 0, 0}, 0);
    hotKeys.AltNumpad = true;
    LRESULT result = 0;
    DocChar(doc, keys, hotKeys, u'\u00D1', result);
    EXPECT_FALSE(hotKeys.AltNumpad);
    EXPECT_EQ(result, 0);
    keys.LastKeyCode = 'X';  // the key-down's
    DocChar(doc, keys, hotKeys, u'x', result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc.ParLength(0), 5);
    Press(VK_CAPITAL);
    EXPECT_TRUE(keys.CapsLockPressed);
    DocNavigationKey(doc, keys, VK_NUMLOCK, LPARAM(1) << 30);  // a repeat
    EXPECT_FALSE(keys.NumLockPressed);
    // A long auto-repeat of Down at the end: bounded, nothing changes.
    for (int i = 0; i < 500; ++i) DocNavigationKey(doc, keys, VK_DOWN, LPARAM(1) << 30);
    EXPECT_EQ(doc.Caret.Par, 0);
    (void)kAltBit;
}

// The platform's input method delivers WM_IME_* messages to the focused
// window, which hands them to the document.
class TImeFixture : public testing::KeyboardFixture {
protected:
    TDoc doc;
    TDocFormBase window{doc};
    void SetUp() override {
        KeyboardFixture::SetUp();
        ASSERT_NE(ReadRtfText(doc, R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 ab\par})"), 0);
        doc.Form = &window;
        window.Window = Window;
        doc.PlaceCaretAtPos(TDocPos{0, 1, 0, 0}, 0);
        testing::WindowLog().Handlers[{Window, WM_IME_COMPOSITION}] = [this](HWND hwnd, WPARAM w, LPARAM l) {
            return DocImeComposition(doc, hwnd, l) ? LRESULT(0) : DefWindowProcW(hwnd, WM_IME_COMPOSITION, w, l);
        };
        testing::WindowLog().Handlers[{Window, WM_IME_ENDCOMPOSITION}] = [this](HWND, WPARAM, LPARAM) {
            DocImeEndComposition(doc);
            return LRESULT(0);
        };
    }
    void TearDown() override {
        platform::user::InjectCompositionCancel();
        testing::WindowLog().Handlers.clear();
        doc.Form = nullptr;
        KeyboardFixture::TearDown();
    }
    std::u16string Text() {
        TDocRange range{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}};
        return TextBetween(doc, range, 0);
    }
};

TEST_F(TImeFixture, CompositionShowsReplacesCommitsAndCancels) {
    platform::headless::Compose(u"\u306B", 1);
    EXPECT_EQ(Text(), u"a\u306Bb");
    platform::headless::Compose(u"\u306B\u307B", 2);
    EXPECT_EQ(Text(), u"a\u306B\u307Bb");
    platform::headless::CommitComposition(u"\u65E5\u672C");
    EXPECT_EQ(Text(), u"a\u65E5\u672Cb");
    EXPECT_FALSE(Composing(doc));
    doc.Undo();
    EXPECT_EQ(Text(), u"ab");
    platform::headless::Compose(u"xyz", 3);
    EXPECT_EQ(Text(), u"axyzb");
    platform::headless::CancelComposition();
    EXPECT_EQ(Text(), u"ab");
    // The document cancels an open composition through the input method.
    platform::headless::Compose(u"q", 1);
    CancelComposition(doc);
    EXPECT_EQ(Text(), u"ab");
    HIMC context = ImmGetContext(Window);
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    ImmReleaseContext(Window, context);
}

}  // namespace
}  // namespace vlx
