// The writing target: the baseline kept or restarted, negative progress,
// reaching the target once, and the status bar's click on a reached target.

#include "ui/shell/writing_target.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "platform/display/headless.h"
#include "tests/document/undo_test_util.h"
#include "ui/framework/app.h"
#include "ui/framework/combo_box.h"
#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/value_edit.h"
#include "ui/shell/status_bar.h"

namespace vlx::test {
namespace {

// Checks how a writing target measures progress from a stored baseline, first on a bare
// TWritingTarget and then through a document and the dialog. AcceptWritingTarget sets or clears
// the target, UpdateWritingTarget feeds it a new count and returns true when that count reaches
// it, and the status bar functions turn its progress into text, hints and actions. The document
// tests share the dialog hook, the session's last values and the targets kept per document, so
// they set the hook themselves and drop their targets at the end.
TEST(WritingTarget, SameTargetKeepsTheBaselineAndAnotherUnitRestarts) {
    TWritingTarget t;
    int64_t words = 120, chars = 700;
    // The counter reads both variables by reference. Once words is raised to 130, a restarted
    // baseline would come out as 130, so the 120 expected further down proves that the old one was
    // kept.
    const auto count = [&](uint8_t unit) { return unit == kTargetWords ? words : chars; };
    ASSERT_TRUE(AcceptWritingTarget(t, true, 50, kTargetWords, count));
    EXPECT_EQ(t.Baseline, 120);
    words = 130;
    EXPECT_FALSE(UpdateWritingTarget(t, words));
    EXPECT_EQ(t.Progress, 10);
    // The same target and unit again: progress goes on from the old baseline.
    ASSERT_TRUE(AcceptWritingTarget(t, true, 50, kTargetWords, count));
    EXPECT_EQ(t.Baseline, 120);
    EXPECT_EQ(t.Progress, 10);
    // A new amount only: still the same baseline.
    ASSERT_TRUE(AcceptWritingTarget(t, true, 60, kTargetWords, count));
    EXPECT_EQ(t.Baseline, 120);
    // Only the unit changes: from 0 at the current count.
    ASSERT_TRUE(AcceptWritingTarget(t, true, 60, kTargetCharsWithSpaces, count));
    EXPECT_EQ(t.Baseline, 700);
    EXPECT_EQ(t.Progress, 0);
    EXPECT_EQ(WritingTargetSession().LastAmount, 60);
    EXPECT_EQ(WritingTargetSession().LastUnit, kTargetCharsWithSpaces);
    // Out of range amounts keep the dialog open and change nothing.
    for (int64_t bad : {int64_t(0), int64_t(9), int64_t(1000001), int64_t(1) << 40})
        EXPECT_FALSE(AcceptWritingTarget(t, true, bad, kTargetWords, count)) << bad;
    // This is the amount of the last accepted call; the refused values 9 and 1000001 lie just
    // outside the range at either end.
    EXPECT_EQ(t.Amount, 60);
    // The amount 60 was accepted before, so here it is the unit 3 that gets the call refused.
    EXPECT_FALSE(AcceptWritingTarget(t, true, 60, 3, count));
    // Cleared: no target.
    ASSERT_TRUE(AcceptWritingTarget(t, false, 0, 0, count));
    EXPECT_EQ(t.Amount, 0);
}

TEST(WritingTarget, DeletingGoesNegativeAndReachingCountsOnce) {
    TWritingTarget t;
    ASSERT_TRUE(AcceptWritingTarget(t, true, 10, kTargetWords, [](uint8_t) { return 100; }));
    // The baseline is 100, so a count of 95 gives a progress of 95 - 100 = -5.
    EXPECT_FALSE(UpdateWritingTarget(t, 95));
    EXPECT_EQ(t.Progress, -5);
    TStatusState s;
    s.HasDocument = true;
    s.TargetAmount = t.Amount;
    s.TargetProgress = t.Progress;
    EXPECT_NE(StatusPanelHint(kSbTarget, s, -1, 0).find("you removed more text than added"), std::string::npos);
    // The text shows 0 for the progress of -5; the negative value itself speaks only through the
    // hint.
    EXPECT_EQ(WritingTargetText(t.Amount, t.Unit, t.Progress), u"   0 of 10 words   ");
    // Reached only beyond the baseline plus the amount; once.
    EXPECT_FALSE(UpdateWritingTarget(t, 109));
    // 109 leaves the progress at 9 of 10, while 110 is exactly the baseline 100 plus the amount 10
    // and returns true.
    EXPECT_TRUE(UpdateWritingTarget(t, 110));
    EXPECT_EQ(t.Progress, kWritingTargetReached);
    // Progress now holds the reached marker instead of a number, so neither a higher count nor one
    // below the baseline reports again or brings the number back.
    EXPECT_FALSE(UpdateWritingTarget(t, 200));
    EXPECT_FALSE(UpdateWritingTarget(t, 50));
    EXPECT_EQ(t.Progress, kWritingTargetReached);
}

TEST(WritingTarget, CountsTheDocumentAndAClickOnAReachedTargetReopensWithTheLastValues) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    const int64_t words = DocumentCountOfUnit(doc, kTargetWords);
    EXPECT_GT(words, 5);
    TStream s;
    // The trailing blank keeps "three" apart from the text that follows the insertion point;
    // without it two words could join and the count would rise by less than three.
    s.Text(u"one two three ");
    DoInOperation(doc, MakeInsert(doc, 0, 0, s));
    EXPECT_EQ(DocumentCountOfUnit(doc, kTargetWords), words + 3);

    // Set through the dialog: 10 words.
    WritingTargetDialogHook = [](bool& checked, int32_t& amount, uint8_t& unit) {
        checked = true;
        amount = 10;
        unit = kTargetWords;
        return true;
    };
    // The hook answers in place of the dialog, and its return value of true counts as OK.
    ASSERT_TRUE(ShowWritingTargetDialog(doc));
    TWritingTarget* target = WritingTargetOf(&doc, false);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Baseline, words + 3);
    // Set directly, so that the test need not add ten words to get a reached target.
    target->Progress = kWritingTargetReached;

    // The click clears the reached target, then the dialog opens with the
    // box cleared and the last values.
    TStatusState st;
    st.HasDocument = true;
    st.TargetAmount = target->Amount;
    st.TargetProgress = target->Progress;
    const TStatusAction action = StatusPanelAction(kSbTarget, st, true, false);
    ASSERT_TRUE(action.ClearTarget && action.WritingTargetDialog);
    // StatusPanelAction only describes what the click asks for, so the test carries out
    // ClearTarget itself.
    target->Amount = 0;
    bool seenChecked = true;
    int32_t seenAmount = 0;
    WritingTargetDialogHook = [&](bool& checked, int32_t& amount, uint8_t&) {
        seenChecked = checked;
        seenAmount = amount;
        return false;
    };
    // The hook returns false like a cancelled dialog. The 10 it sees comes from the session's last
    // values, because the target's own amount is 0 by now.
    EXPECT_FALSE(ShowWritingTargetDialog(doc));
    EXPECT_FALSE(seenChecked);
    EXPECT_EQ(seenAmount, 10);
    WritingTargetDialogHook = nullptr;
    ForgetClosedWritingTargets({});
    EXPECT_EQ(WritingTargetOf(&doc, false), nullptr);
}

// Runs one step per idle moment of the dialog's modal loop.
struct TDialogScript : TObject {
    std::vector<std::function<void(TForm*)>> Steps;
    size_t Next = 0;
    int Idles = 0;
    void Idle(TObject*) {
        TForm* form = FormOfWindow(GetActiveWindow());
        // After 200 idle calls the form is asked to close, so a script that leaves the dialog open
        // ends as a failed test instead of waiting forever.
        if (++Idles > 200) {  // never hang
            if (form) PostMessageW(form->WindowHandle, WM_CLOSE, 0, 0);
            return;
        }
        if (!form || Next >= Steps.size()) return;
        // Next moves on before the step runs, so an idle call raised inside the step cannot start
        // the same step again.
        Steps[Next++](form);
    }
};

TEST(WritingTargetDialog, TheBoxEnablesTheFieldsAndOnlyAValidAmountIsAccepted) {
    TUndoDoc u;
    TDoc& doc = *u.Doc;
    WritingTargetDialogHook = nullptr;
    // Earlier tests leave their last values in the session; a fresh one is needed for the preset
    // amount of 500 expected below.
    WritingTargetSession() = TWritingTargetSession{};
    // A quit message left by an earlier main window would end the modal
    // loop at once.
    MSG pending;
    while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    auto app = std::make_unique<TApp>();
    TDialogScript script;
    app->OnIdle = {static_cast<TNotifyMethod::TCode>(&TDialogScript::Idle), &script};
    bool disabledAtFirst = false, enabledWhenChecked = false, stayedOpen = false;
    int32_t preset = 0;
    script.Steps = {
            [&](TForm* form) {
                auto* box = dynamic_cast<TCheckBox*>(form->FindOwned("ChkBx"));
                auto* edit = dynamic_cast<TUpDownEdit*>(form->FindOwned("Edt"));
                auto* list = dynamic_cast<TComboBox*>(form->FindOwned("CmbBx"));
                ASSERT_TRUE(box && edit && list);
                EXPECT_EQ(form->GetCaption(), "Writing Target");
                disabledAtFirst = !box->GetChecked() && !edit->Enabled && !list->Enabled;
                edit->TryGetValue(preset);
                box->SetChecked(true);
                enabledWhenChecked = edit->Enabled && list->Enabled;
                // 5 is below the least accepted amount, so OK must leave ModalResult at mrNone and
                // the form open for the next step.
                edit->SetCaption("5");
                dynamic_cast<TButton*>(form->FindOwned("OK"))->Click();
                stayedOpen = form->ModalResult == mrNone;
            },
            [&](TForm* form) {
                dynamic_cast<TUpDownEdit*>(form->FindOwned("Edt"))->SetCaption("25");
                dynamic_cast<TComboBox*>(form->FindOwned("CmbBx"))->SetItemIndex(0);
                dynamic_cast<TButton*>(form->FindOwned("OK"))->Click();
            },
    };
    EXPECT_TRUE(ShowWritingTargetDialog(doc));
    EXPECT_TRUE(disabledAtFirst);
    EXPECT_TRUE(enabledWhenChecked);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(preset, 500);
    const TWritingTarget* target = WritingTargetOf(&doc, false);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Amount, 25);
    EXPECT_EQ(target->Unit, kTargetCharsWithoutSpaces);
    EXPECT_EQ(target->Baseline, DocumentCountOfUnit(doc, kTargetCharsWithoutSpaces));
    // The application's OnIdle points at the script, so the application goes first, while the
    // script still exists.
    app.reset();
    platform::headless::PumpUntilIdle();
    ForgetClosedWritingTargets({});
}

}  // namespace
}  // namespace vlx::test
