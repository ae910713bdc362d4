// Keys pressed on a document window as the program's loop delivers them:
// Enter at a table row's end, End on a wrapped line and the Esc chain.

#include <gtest/gtest.h>

#include <string>

#include "document/caret.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "foundation/value_scope.h"
#include "platform/user/input.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_form_mouse.h"
#include "ui/shell/commands.h"

namespace vlx::testing {
namespace {

class DocWindowKeys : public DocWindowTest {
protected:
    // A document window with the focus, as the user has it after a click.
    TDoc& OpenFocused(const std::string& rtf) {
        TDoc& doc = Open(rtf);
        SetFocus(Form(doc).WindowHandle);
        Run();
        return doc;
    }
    void Run() {
        while (App->ProcessOneMessage()) {}
        hl::PumpUntilIdle();
    }
    // Esc as the window gets it when no hot key took it.
    void Esc(TDocForm& form) {
        form.Perform(WM_KEYDOWN, VK_ESCAPE, 1);
        form.Perform(WM_KEYUP, VK_ESCAPE, LPARAM(0xC0000001));
        Run();
    }
    void Press(int vk) {
        platform::user::TKeyInput input;
        input.Vk = vk;
        platform::user::InjectKey(input);
        input.Down = false;
        platform::user::InjectKey(input);
        Run();
    }
};

TEST_F(DocWindowKeys, EnterAtARowEndAddsARow) {
    TDoc& doc = OpenFocused(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 before\par)"
                            R"(\trowd\cellx2000\cellx4000\pard\intbl a\cell b\cell\row)"
                            R"(\pard after\par})");
    const int32_t pars = doc.Pars.Count;
    doc.PlaceCaretAtPos(TDocPos{2, 1, 0, 0}, kCaretCollapse);
    Press(VK_RIGHT);
    ASSERT_TRUE(IsRowEndPar(doc, doc.Caret.Par));
    Press(VK_RETURN);
    ASSERT_EQ(doc.Pars.Count, pars + 3);
    EXPECT_TRUE(IsRowEndPar(doc, 6));
    EXPECT_TRUE(SameTable(doc, 1, 6));
}

TEST_F(DocWindowKeys, EndOnAWrappedLineLeavesTheCaretOnThatLine) {
    std::string words;
    for (int i = 0; i < 80; ++i) words += "word ";
    TDoc& doc = OpenFocused(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 )" + words + R"(\par})");
    TPar& p = *doc.Par(0);
    ASSERT_GT(p.LineCount(), 2);
    for (int32_t k = 0; k + 1 < p.LineCount(); ++k) {
        doc.PlaceCaretAtPosNextLine(TDocPos{0, p.LineAt(k)->First, 0, 0}, kCaretCollapse);
        Run();
        POINT home{};
        GetCaretPos(&home);
        Press(VK_END);
        EXPECT_EQ(doc.Caret.Offset, p.LineAt(k + 1)->First) << k;
        POINT end{};
        GetCaretPos(&end);
        EXPECT_EQ(end.y, home.y) << k;
        EXPECT_GT(end.x, home.x + 100) << k;
    }
}

// A prefix key waits for its second stroke however long it takes, and
// across a modifier pressed alone; an unknown second stroke is swallowed
// (it types nothing), and the key after it types again.
TEST_F(DocWindowKeys, APrefixKeyWithoutASecondStrokeTakesOnlyTheNextKey) {
    TDoc& doc = OpenFocused(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 one\par})");
    doc.PlaceCaretAtPos(TDocPos{0, 0, 0, 0}, kCaretCollapse);
    const auto key = [this](int vk, bool down) {
        platform::user::TKeyInput input;
        input.Vk = vk;
        input.Down = down;
        platform::user::InjectKey(input);
        Run();
    };
    key(VK_CONTROL, true);
    Press('K');
    key(VK_CONTROL, false);
    hl::AdvanceTime(60 * 1000);
    Press(VK_SHIFT);
    EXPECT_EQ(doc.ParLength(0), 4);
    Press('Q');
    EXPECT_EQ(doc.ParLength(0), 4) << "the second stroke types nothing";
    Press('W');
    Press('E');
    TDocRange all{{0, 0, 0, 0}, {0, doc.ParLength(0) - 1, 0, 0}};
    EXPECT_EQ(TextBetween(doc, all, 0), u"weone");
}

// Esc ends a drag selection (the selection stays), then the mouse tool,
// then print preview, one at a time.
TEST_F(DocWindowKeys, EscEndsADragThenTheMouseToolThenPrintPreview) {
    TDoc& doc = OpenFocused(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 one two three four five\par})");
    TDocForm& form = Form(doc);
    std::vector<int32_t> ran;
    const TValueScope<TBlockHandler> files(*TCommandManager::HandlerOf(100),
                                           TBlockHandler([&](TCommandManager&, int32_t id) { ran.push_back(id); }));
    const TLine& line = *doc.Par(0)->LineAt(0);
    const auto& box = *static_cast<const TBox*>(line.Box);
    const TPoint o = box.DocOrigin();
    const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
    const TPoint from = form.DocToClient(o.X + box.DeviceInsets.Left + line.DeviceX(1), y);
    const TPoint to = form.DocToClient(o.X + box.DeviceInsets.Left + line.DeviceX(12), y);
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.X, from.Y));
    form.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.X, to.Y));
    ASSERT_TRUE(doc.IsDragInProgress());
    PointerTools.Mode = kToolFormatBrush;
    Esc(form);
    EXPECT_FALSE(doc.IsDragInProgress());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(doc.HasSelection());
    EXPECT_TRUE(ran.empty());  // the tool stays for the next Esc
    Esc(form);
    EXPECT_EQ(ran, std::vector<int32_t>{700});
    PointerTools.Mode = 0;
    doc.PrintPreview = 1;
    Esc(form);
    doc.PrintPreview = 0;
    EXPECT_EQ(ran, (std::vector<int32_t>{700, 290}));
    Esc(form);
    EXPECT_EQ(ran.size(), 2u);
}

// The blinking caret follows each typed character and a typed new
// paragraph, as the caret keys make it do.
TEST_F(DocWindowKeys, TheSystemCaretFollowsTyping) {
    TDoc& doc = OpenFocused(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 one\par two\par})");
    doc.PlaceCaretAtPos(TDocPos{0, 3, 0, 0}, kCaretCollapse);
    Run();
    POINT before{};
    ASSERT_TRUE(GetCaretPos(&before));
    for (const int vk : {'A', 'B'}) {
        Press(vk);
        POINT at{};
        GetCaretPos(&at);
        EXPECT_GT(at.x, before.x) << char(vk);
        EXPECT_EQ(at.y, before.y) << char(vk);
        before = at;
    }
    TMemory paragraph;
    paragraph.AppendWideString(u"\r");
    doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&paragraph), 0);
    Run();
    ASSERT_EQ(doc.Caret.Par, 1);
    POINT below{};
    GetCaretPos(&below);
    EXPECT_GT(below.y, before.y);
    EXPECT_LT(below.x, before.x);
}

}  // namespace
}  // namespace vlx::testing
