// Dragging controls onto controls: the threshold, enter, move, leave and
// drop, the final acceptance, window-less targets, automatic drags, a drag
// begun in MouseDown, cancelling and a target destroyed mid-drag.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// The drag events of controls, by name.
struct TDragLog final : TObject {
    std::vector<std::string> Events;
    // The answer to enter and move; the one to leave is separate, because the release asks its
    // last question with the leave state.
    bool Accept = true;
    bool AcceptLeave = true;
    TControl* FreeOnDrop = nullptr;

    static std::string Xy(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    void Over(TObject* sender, TObject* source, int32_t, int32_t, TDragState state, bool& accept) {
        if (state == dsDragMove) {
            // Several moves in a row over one control are logged once, since their number depends
            // on the pointer messages. The search at position 0 tests whether the last entry
            // starts with this move.
            if (Events.empty() || Events.back().rfind("move " + TEventLog::NameOf(sender), 0) != 0)
                Events.push_back("move " + TEventLog::NameOf(sender) + " " + TEventLog::NameOf(source));
        } else {
            Events.push_back(std::string(state == dsDragEnter ? "enter " : "leave ") + TEventLog::NameOf(sender));
        }
        accept = state == dsDragLeave ? AcceptLeave : Accept;
    }
    void Drop(TObject* sender, TObject* source, int32_t x, int32_t y) {
        Events.push_back("drop " + TEventLog::NameOf(sender) + " " + TEventLog::NameOf(source) + " " + Xy(x, y));
        // Lets the drop handler destroy a control, such as the target itself, while the drag is
        // still finishing.
        if (FreeOnDrop) {
            delete FreeOnDrop;
            FreeOnDrop = nullptr;
        }
    }
    // A target of nil means that nothing took the drop.
    void End(TObject* sender, TControl* target, int32_t x, int32_t y) {
        Events.push_back("end " + TEventLog::NameOf(sender) + " " + (target ? target->Name : "nil") + " " + Xy(x, y));
    }
    void StartDragging(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
        Events.push_back("begin");
        // Begins the drag from inside the mouse-down handler, so Source must be set before the
        // press.
        Source->BeginDrag(false);
    }
    void Watch(TControl* c) {
        // The handlers keep a pointer to this log, so it has to outlive the controls; the fixture
        // deletes the form while its log still exists.
        c->OnDragOver = {static_cast<TDragOverEvent::TCode>(&TDragLog::Over), this};
        c->OnDragDrop = {static_cast<TDragDropEvent::TCode>(&TDragLog::Drop), this};
        c->OnEndDrag = {static_cast<TEndDragEvent::TCode>(&TDragLog::End), this};
    }
    TControl* Source = nullptr;
};

class ControlDrag : public ::testing::Test {
protected:
    void SetUp() override {
        host = MakeHostWindow(100, 100, 400, 200);
        form = new TTestForm(nullptr);
        form->Name = "form";
        form->SetBounds(0, 0, 400, 200);
        scope.Host.Form = form;
        src = Make("src", 10, 10);
        dst = Make("dst", 200, 10);
        blk = new TBlock(nullptr);
        blk->Name = "blk";
        blk->SetBounds(200, 120, 60, 40);
        blk->SetParent(form);
        // The block is watched for drag events and not for mouse events, unlike the two controls
        // from Make.
        drags.Watch(blk);
        drags.Source = src;
        form->SetParentWindow(host);
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        // Ends a drag that a failed case may have left, before the controls it refers to are
        // deleted.
        CancelDrag();
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
        // No drag may outlast its case, or the next one would start in the middle of it.
        EXPECT_EQ(DragObject, nullptr);
        EXPECT_EQ(DragControl, nullptr);
    }
    TFilled* Make(const char* name, int x, int y) {
        auto* c = new TFilled(nullptr);
        c->Name = name;
        c->SetBounds(x, y, 60, 60);
        c->SetParent(form);
        log.Watch(c);
        drags.Watch(c);
        return c;
    }
    // The screen point of a control's client point.
    static POINT At(TControl* c, int x, int y) { return c->ClientToScreen(POINT{x, y}); }
    static void MoveTo(POINT p) {
        // Pumping until idle delivers the move before the caller checks its effect.
        hl::MouseMove(p.x, p.y);
        hl::PumpUntilIdle();
    }
    static void Press(POINT p) {
        MoveTo(p);
        hl::MouseDown();
        hl::PumpUntilIdle();
    }
    static void Release() {
        hl::MouseUp();
        hl::PumpUntilIdle();
    }

    THostScope scope;
    TEventLog log;
    TDragLog drags;
    HWND host = nullptr;
    TTestForm* form = nullptr;
    TFilled *src = nullptr, *dst = nullptr;
    TBlock* blk = nullptr;
};

TEST_F(ControlDrag, ReleasedBeforeTheThresholdItEndsAsACancel) {
    MoveTo(At(src, 20, 20));
    // Passing false makes the drag wait until the pointer has left the threshold around its
    // present place, which is why the move comes first. Dragging already answers true meanwhile.
    src->BeginDrag(false);
    EXPECT_TRUE(src->Dragging());
    MoveTo(At(src, 21, 21));  // inside the threshold
    Release();
    // One pixel each way is not enough, so no control was entered and the end reports no target
    // and the point 0,0.
    EXPECT_EQ(drags.Events, std::vector<std::string>{"end src nil 0,0"});
    EXPECT_FALSE(src->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlDrag, TargetsGetEnterMoveLeaveAndTheDropAtTheirPoint) {
    MoveTo(At(src, 20, 20));
    src->BeginDrag(false);
    MoveTo(At(src, 40, 40));  // past the threshold, over the source itself
    MoveTo(At(dst, 5, 5));
    MoveTo(At(dst, 15, 25));
    Release();
    EXPECT_EQ(drags.Events,
              (std::vector<std::string>{"enter src", "move src src", "leave src", "enter dst", "move dst src",
                                        "leave dst", "drop dst src 15,25", "end src dst 15,25"}));
}

TEST_F(ControlDrag, ATargetRefusingAtTheLastAskGetsACancel) {
    // Moves are still accepted, so dst is a willing target right up to the release.
    drags.AcceptLeave = false;
    MoveTo(At(src, 20, 20));
    src->BeginDrag(true);
    MoveTo(At(dst, 10, 10));
    // Drops the entries of the approach, leaving those of the release.
    drags.Events.clear();
    Release();
    EXPECT_EQ(drags.Events, (std::vector<std::string>{"leave dst", "end src nil 0,0"}));
}

TEST_F(ControlDrag, AWindowlessChildIsTheTargetAndTheCursorSaysWhetherItAccepts) {
    MoveTo(At(src, 20, 20));
    src->BeginDrag(true);
    MoveTo(At(blk, 10, 10));
    EXPECT_EQ(DragTarget, blk);
    EXPECT_EQ(GetCursor(), CursorHandle(crDrag));
    drags.Accept = false;
    // The pointer has to move again for the block to be asked with the new answer and the cursor
    // to follow.
    MoveTo(At(blk, 12, 12));
    EXPECT_EQ(GetCursor(), CursorHandle(crNo));
    drags.Accept = true;
    drags.Events.clear();
    Release();
    // The release asks with leave and no further move, so that answer decides about the drop.
    EXPECT_EQ(drags.Events, (std::vector<std::string>{"leave blk", "drop blk src 12,12", "end src blk 12,12"}));
}

TEST_F(ControlDrag, AnAutomaticDragTakesThePressWithoutMouseDownOrClick) {
    // With drag mode 1 the press itself begins the drag; no handler calls BeginDrag.
    src->SetDragMode(1);
    Press(At(src, 20, 20));
    EXPECT_TRUE(src->Dragging());
    EXPECT_TRUE(DragActive);  // at once
    MoveTo(At(dst, 30, 30));
    Release();
    // The mouse log stays empty from press to release, as the drag takes the press over.
    EXPECT_EQ(log.Events, std::vector<std::string>{});
    EXPECT_EQ(drags.Events.back(), "end src dst 30,30");
}

TEST_F(ControlDrag, BeginDragInMouseDownClicksAtOnceAndTheRealReleaseEndsTheDrag) {
    // This replaces the logging handler, so the mouse log below has no entry for the press itself.
    src->OnMouseDown = {static_cast<TMouseEvent::TCode>(&TDragLog::StartDragging), &drags};
    Press(At(src, 20, 20));
    // The press ends at once: its click and button-up come now.
    const std::vector<std::string> pressed{"click src", "up src 0 20,20"};
    EXPECT_EQ(log.Events, pressed);
    EXPECT_TRUE(src->Dragging());
    Release();
    EXPECT_EQ(log.Events, pressed);  // no second click, no second MouseUp
    // The pointer never left the threshold, so the real release ends the drag as a cancel.
    EXPECT_EQ(drags.Events, (std::vector<std::string>{"begin", "end src nil 0,0"}));
}

TEST_F(ControlDrag, CancelModeOnTheCaptureWindowEndsTheDragWithoutADrop) {
    MoveTo(At(src, 20, 20));
    src->BeginDrag(true);
    MoveTo(At(dst, 10, 10));
    // The drag holds the mouse capture in a window of its own, and the cancel message has to go
    // there.
    ASSERT_TRUE(IsDragCaptureWindow(GetCapture()));
    SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);  // what the Esc hot key does
    EXPECT_EQ(drags.Events.back(), "end src nil 0,0");
    // The point 10,10 is where a drop would have landed, so this entry would appear if the cancel
    // still dropped.
    EXPECT_EQ(std::count(drags.Events.begin(), drags.Events.end(), "drop dst src 10,10"), 0);
    EXPECT_FALSE(src->Dragging());
    Release();
}

TEST_F(ControlDrag, ATargetDestroyedDuringTheDragOrByItsDropEndsIt) {
    MoveTo(At(src, 20, 20));
    src->BeginDrag(true);
    MoveTo(At(dst, 10, 10));
    delete dst;
    dst = nullptr;
    // Losing the target clears it but does not end the drag, which goes on to the block.
    EXPECT_EQ(DragTarget, nullptr);
    MoveTo(At(blk, 5, 5));
    drags.FreeOnDrop = blk;
    Release();
    // The drop handler deleted the block, so the end names no target. It still carries the drop
    // point 5,5, where a cancel would report 0,0.
    EXPECT_EQ(drags.Events.back(), "end src nil 5,5");
    EXPECT_EQ(DragTarget, nullptr);
    // The dragged control destroyed mid-drag: the drag ends, nothing is told.
    MoveTo(At(src, 20, 20));
    src->BeginDrag(true);
    // Emptied so that an end event sent while the source is being destroyed would show.
    drags.Events.clear();
    delete src;
    src = nullptr;
    EXPECT_EQ(DragObject, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(drags.Events, std::vector<std::string>{});
}

}  // namespace
}  // namespace vlx::testing
