// Keys pressed on a document window as the program's loop delivers them:
// Enter at a table row's end and End on a wrapped line.

#include <gtest/gtest.h>

#include <string>

#include "document/caret.h"
#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "platform/user/input.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"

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
    ASSERT_TRUE(doc.IsRowEndPar(doc.Caret.Par));
    Press(VK_RETURN);
    ASSERT_EQ(doc.Pars.Count, pars + 3);
    EXPECT_TRUE(doc.IsRowEndPar(6));
    EXPECT_TRUE(doc.SameTable(1, 6));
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

}  // namespace
}  // namespace vlx::testing
