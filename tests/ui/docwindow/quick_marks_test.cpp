// Quick marks on the headless display: the dialog marks the active
// document's selection in a slot and empties a used one; three lone Ctrl
// releases open it.

#include "ui/docwindow/quick_marks.h"

#include <gtest/gtest.h>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/operations.h"
#include "foundation/exception.h"
#include "foundation/settings.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx::testing {
namespace {

class QuickMarks : public DocWindowTest {
protected:
    void TearDown() override {
        for (TQuickMark& mark : DocDispatcher()->QuickMarks) mark = {};
        DocDispatcher()->QuickMarkReturnPlace = {};
        FastNavDialogHook = nullptr;
        DocWindowTest::TearDown();
    }
    TDoc& OpenActive(const char* rtf) {
        TDoc& doc = Open(rtf);
        doc.FileName = u"/tmp/notes/a.rtf";
        DocDispatcher()->Active = &doc;
        return doc;
    }
    // The colour shown in the middle of a button's left edge.
    static COLORREF ButtonColour(TFastNavForm& form, int32_t i) {
        const TFastNavButton& b = *form.Buttons[i];
        return hl::ClientPixel(form.WindowHandle, b.Left + 2, b.Top + b.Height / 2);
    }
};

// A digit marks the selection in its slot (an undoable "fast navigation"
// step) and closes the dialog; the next dialog shows the slot used, tells
// its document and page, and the same digit empties it, repaints the button
// and keeps the dialog open. Undo takes a mark away.
TEST_F(QuickMarks, TheDialogMarksTheSelectionAndEmptiesAUsedSlot) {
    TDoc& doc = OpenActive("{\\rtf1\\ansi Alpha beta gamma\\par Second line\\par}");
    TDocDispatcher& dispatcher = *DocDispatcher();
    doc.SelectRange(0, 6, 0, 10, 0);
    {
        TFastNavForm form;
        EXPECT_EQ(form.GetCaption(), "Fast Navigation");
        EXPECT_EQ(form.Buttons[9]->Slot, 0) << "the 0 button is the row's last";
        EXPECT_LT(form.Buttons[8]->Left, form.Buttons[9]->Left);
        uint16_t key = '1';
        form.KeyDown(key, 0);
        EXPECT_EQ(form.ModalResult, mrOk);
    }
    ASSERT_EQ(dispatcher.QuickMarks[1].Doc, &doc);
    ASSERT_EQ(dispatcher.QuickMarks[1].Markers.size(), 1u);
    const TField* marker = HandleTo<TField>(dispatcher.QuickMarks[1].Markers[0]);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Type, kQuickMarkKind);
    EXPECT_TRUE(marker->IsHiddenBookmark());
    ASSERT_GE(doc.UndoIndex, 0);
    EXPECT_EQ(doc.OperationAt(doc.UndoIndex)->Kind, kUndoFastNavigation);

    // The mark is found again from elsewhere.
    doc.PlaceCaretAt(1, 3, kCaretCollapse, 0);
    ASSERT_TRUE(dispatcher.GoToQuickMark(1));
    EXPECT_EQ(TextBetween(doc, *doc.Selection->GetRange(0), 0), u"beta");

    TFastNavForm form;
    form.Show();
    hl::PumpUntilIdle();
    EXPECT_EQ(ButtonColour(form, 0), COLORREF(kFastNavUsedColour));
    EXPECT_EQ(ButtonColour(form, 1), COLORREF(kFastNavEmptyColour));
    EXPECT_EQ(form.Buttons[0]->Hint, "a.rtf (page 1)\r\rClick to remove this location from fast navigation.");
    EXPECT_EQ(form.Buttons[1]->Hint, "");
    uint16_t key = '1';
    form.KeyDown(key, 0);
    hl::PumpUntilIdle();
    EXPECT_EQ(form.ModalResult, mrNone);
    EXPECT_EQ(dispatcher.QuickMarks[1].Doc, nullptr);
    EXPECT_EQ(form.Buttons[0]->Hint, "");
    EXPECT_EQ(ButtonColour(form, 0), COLORREF(kFastNavEmptyColour));
    EXPECT_FALSE(dispatcher.GoToQuickMark(1));
    key = VK_ESCAPE;
    form.KeyDown(key, 0);
    EXPECT_EQ(form.ModalResult, mrCancel);
    form.Hide();

    doc.PerformCmdData(kCmdSetFastNavMark, 2);
    ASSERT_EQ(dispatcher.QuickMarks[2].Doc, &doc);
    doc.Undo();
    EXPECT_FALSE(dispatcher.GoToQuickMark(2));
    EXPECT_THROW(doc.PerformCmdData(kCmdSetFastNavMark, 10), Exception);
}

// Three lone Ctrl releases within the double-click time of each other open
// the dialog; a fourth starts a new gesture; another key between, too slow
// a release, Shift held or fast navigation off start over.
TEST_F(QuickMarks, ThreeLoneCtrlReleasesOpenTheDialog) {
    TDoc& doc = OpenActive("{\\rtf1\\ansi Alpha\\par}");
    int32_t opened = 0;
    FastNavDialogHook = [&] { ++opened; };
    HotKeyManager().CtrlTapTime = 0;
    ::SetFocus(Form(doc).WindowHandle);
    // The keys go to the document window as the user presses them.
    const auto key = [](int vk) {
        hl::Key(vk, true);
        hl::Key(vk, false);
        hl::PumpUntilIdle();
    };
    const auto taps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            key(VK_CONTROL);
            hl::AdvanceTime(100);
        }
    };
    taps(3);
    EXPECT_EQ(opened, 1);
    taps(2);
    EXPECT_EQ(opened, 1) << "a fourth release starts a new gesture";
    taps(1);
    EXPECT_EQ(opened, 2);

    taps(2);
    key(VK_RIGHT);
    taps(1);
    EXPECT_EQ(opened, 2) << "another key between";

    hl::AdvanceTime(2000);
    taps(2);
    hl::AdvanceTime(GetDoubleClickTime() + 1);
    taps(1);
    EXPECT_EQ(opened, 2) << "too slow";

    hl::AdvanceTime(2000);
    hl::Key(VK_SHIFT, true);
    taps(3);
    hl::Key(VK_SHIFT, false);
    EXPECT_EQ(opened, 2) << "Shift held";

    hl::AdvanceTime(2000);
    const int32_t saved = EditOptions.Flags;
    EditOptions.Flags |= kEditFastNavigationOff;
    taps(3);
    EditOptions.Flags = saved;
    EXPECT_EQ(opened, 2) << "fast navigation off";
}

}  // namespace
}  // namespace vlx::testing
