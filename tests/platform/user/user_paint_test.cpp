// Painting: update regions, WM_PAINT order and clipping, window and screen
// device contexts, scrolling, on the headless display.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/objects.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::headless::ClientPixel;
using platform::headless::PumpUntilIdle;

// The tests create windows on the headless display, let the message loop or a direct call deliver
// their messages, and then compare the logged messages and the pixels of the window image with
// what is expected. Handlers and the record of messages share one WindowLog(), which the fixture
// replaces before and after a test so that handlers do not leak into the next one. Painting is
// asynchronous: an invalidated area stays pending until PumpUntilIdle or an immediate update runs
// it, so the order of invalidating, clearing the log, pumping and reading pixels matters. Drawing
// outside WM_PAINT goes through a DC that is taken, used and released before the pixels are read.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Paints the whole client area in one colour (clipped by the paint DC).
void PaintsIn(HWND hwnd, COLORREF color) {
    // The colour is captured by value because the handler runs long after this call has returned.
    // A second call for the same window replaces its earlier handler.
    WindowLog().Handlers[{hwnd, WM_PAINT}] = [color](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        // BeginPaint empties the update region. A handler that skipped it would leave the window
        // invalid, and WM_PAINT would be generated again and again.
        const HDC hdc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        const HBRUSH brush = CreateSolidBrush(color);
        FillRect(hdc, &r, brush);
        // The brush was passed to FillRect and not selected into the DC, so it can be deleted
        // before EndPaint.
        DeleteObject(brush);
        EndPaint(h, &ps);
        return LRESULT(0);
    };
}

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

HBRUSH WhiteBrush() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }

class UserPaint : public ::testing::Test {
protected:
    void SetUp() override { WindowLog() = TWindowLog(); }
    void TearDown() override {
        // What the windows showed, to look at when a test failed.
        if (HasFailure())
            for (HWND h : Made)
                if (IsWindow(h))
                    platform::headless::SaveWindowPng(h, ::testing::TempDir() + "user_paint_" +
                                                                 std::to_string(reinterpret_cast<uintptr_t>(h)) +
                                                                 ".png");
        // Made may still list windows that a test destroyed itself; for those the call merely
        // fails. Children need no entry because they go with their parent.
        for (HWND h : Made) DestroyWindow(h);
        // This comes after the destruction so that whatever the dying windows logged is dropped
        // too.
        WindowLog() = TWindowLog();
    }
    // Tests create their top-level windows through this method so that TearDown finds them even
    // when an ASSERT leaves the test early.
    HWND Top(const RECT& r, DWORD style = WS_POPUP | WS_VISIBLE, UINT classStyle = 0, HBRUSH bg = WhiteBrush()) {
        const HWND h = MakeTopLevel(r, style, 0, classStyle, bg);
        Made.push_back(h);
        return h;
    }
    std::vector<HWND> Made;
};

TEST_F(UserPaint, ShownWindowGetsPaintThenBeginPaintSendsFramePaintAndEraseThenNothingMore) {
    const HWND top = Top(RECT{0, 0, 100, 80});
    EXPECT_GT(PumpUntilIdle(), 0);
    // The log records a message on arrival, so WM_PAINT stands first. Default handling then calls
    // BeginPaint, which sends the other two from inside it.
    EXPECT_EQ(WindowLog().Numbers(top, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
              (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
    EXPECT_EQ(ClientPixel(top, 50, 40), kWhite);  // erased with the class brush
    WindowLog().Clear();
    // The first paint validated the whole window, so the loop finds nothing left to dispatch.
    EXPECT_EQ(PumpUntilIdle(), 0);
}

TEST_F(UserPaint, ChildrenPaintAfterParentBottomFirstAndClipToTheirAreas) {
    // Parent green, child A red, child B (above A, overlapping it) blue.
    struct TCase {
        // Extra style for A alone. A is the lower sibling, so A is the one that could draw over
        // the other.
        DWORD AStyle;
        // Colour expected at (80, 80), a point inside both children, once A has painted a second
        // time.
        COLORREF OverlapAfterARepaints;
    };
    for (const TCase& c : {TCase{0, kRed}, TCase{WS_CLIPSIBLINGS, kBlue}}) {
        SCOPED_TRACE(c.AStyle);
        const HWND top = Top(RECT{0, 0, 200, 150});
        // B is made first, so it lies above A.
        const HWND b = MakeChild(top, RECT{60, 60, 160, 140});
        const HWND a = MakeChild(top, RECT{10, 10, 110, 110}, WS_CHILD | WS_VISIBLE | c.AStyle);
        PaintsIn(top, kGreen);
        PaintsIn(a, kRed);
        PaintsIn(b, kBlue);
        PumpUntilIdle();
        // A null window matches every window, which gives one list in order of arrival across
        // parent and children.
        const auto order = WindowLog().Of(nullptr, {WM_PAINT});
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order[0].Hwnd, top);
        EXPECT_EQ(order[1].Hwnd, a);
        EXPECT_EQ(order[2].Hwnd, b);
        EXPECT_EQ(ClientPixel(top, 5, 5), kGreen);
        EXPECT_EQ(ClientPixel(top, 20, 20), kRed);
        // The first round ends blue in both cases, because B paints last and covers whatever A
        // drew in the overlap.
        EXPECT_EQ(ClientPixel(top, 80, 80), kBlue);
        EXPECT_EQ(ClientPixel(top, 150, 130), kBlue);
        EXPECT_EQ(ClientPixel(top, 180, 145), kGreen);
        // A starts at (10, 10), so its (70, 70) is the pixel (80, 80) of the parent checked above.
        EXPECT_EQ(ClientPixel(a, 70, 70), kBlue);  // client coordinates of a child

        // A alone repaints: it covers B only when it does not clip siblings.
        WindowLog().Clear();
        InvalidateRect(a, nullptr, FALSE);
        PumpUntilIdle();
        EXPECT_EQ(WindowLog().Numbers(nullptr, {WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
        // Without WS_CLIPSIBLINGS A's red lands on B's pixels and stays, since drawing over B does
        // not invalidate B. With the style, B's area is cut out of A's paint DC.
        EXPECT_EQ(ClientPixel(top, 80, 80), c.OverlapAfterARepaints);
        DestroyWindow(top);
        // A fresh log drops the handlers of this round, so they cannot answer for a window of the
        // next round that happens to get the same handle value.
        WindowLog() = TWindowLog();
    }
}

TEST_F(UserPaint, ParentThatClipsChildrenLeavesThemAlone) {
    const HWND top = Top(RECT{0, 0, 100, 100}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND child = MakeChild(top, RECT{20, 20, 60, 60});
    PaintsIn(top, kGreen);
    PaintsIn(child, kRed);
    PumpUntilIdle();
    // Both windows have painted once by now. Clearing here makes the count below cover the second
    // round alone.
    WindowLog().Clear();
    InvalidateRect(top, nullptr, TRUE);  // a parent that clips children does not pass it on
    PumpUntilIdle();
    EXPECT_EQ(WindowLog().Numbers(child, {WM_PAINT}).size(), 0u);
    // This red dates from the first round. The parent has since filled its whole client area
    // green, so the pixel survives only because the child is cut out of the parent's paint DC.
    EXPECT_EQ(ClientPixel(top, 30, 30), kRed);
    EXPECT_EQ(ClientPixel(top, 10, 10), kGreen);
}

TEST_F(UserPaint, InvalidationsCoalesceIntoOnePaintOfTheirUnion) {
    const HWND top = Top(RECT{0, 0, 200, 100});
    PumpUntilIdle();
    std::vector<RECT> painted;
    WindowLog().Handlers[{top, WM_PAINT}] = [&](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        const HDC hdc = BeginPaint(h, &ps);
        painted.push_back(ps.rcPaint);
        RECT all{0, 0, 200, 100};
        const HBRUSH brush = CreateSolidBrush(kRed);
        FillRect(hdc, &all, brush);  // the paint DC keeps to the update region
        DeleteObject(brush);
        EndPaint(h, &ps);
        return LRESULT(0);
    };
    // The rectangles do not touch, so their union cannot be one rectangle. Its bounding box takes
    // the smallest left and top and the largest right and bottom: (10, 10) - (70, 80).
    const RECT r1{10, 10, 30, 30}, r2{50, 60, 70, 80};
    InvalidateRect(top, &r1, FALSE);
    InvalidateRect(top, &r2, FALSE);
    // Adding the same area a second time leaves the union as it was and must not lead to a second
    // paint.
    InvalidateRect(top, &r1, FALSE);
    // GetUpdateRgn writes into an existing region, so an empty one is created as its target.
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    // FALSE asks for no erasing, and reading the region leaves it pending for the pump below.
    EXPECT_EQ(GetUpdateRgn(top, region, FALSE), COMPLEXREGION);
    RECT box;
    EXPECT_TRUE(GetUpdateRect(top, &box, FALSE));
    EXPECT_TRUE(Same(box, RECT{10, 10, 70, 80}));
    PumpUntilIdle();
    ASSERT_EQ(painted.size(), 1u);
    // rcPaint is the bounding box of the update region, not its exact shape. The pixel checks
    // below show the shape.
    EXPECT_TRUE(Same(painted[0], box));
    EXPECT_EQ(ClientPixel(top, 20, 20), kRed);
    EXPECT_EQ(ClientPixel(top, 60, 70), kRed);
    EXPECT_EQ(ClientPixel(top, 40, 40), kWhite);  // inside the box, outside the region
    // BeginPaint took the whole update region, so nothing is left after the paint.
    EXPECT_EQ(GetUpdateRgn(top, region, FALSE), NULLREGION);
    DeleteObject(region);

    // Validated before the loop runs: no paint at all.
    InvalidateRect(top, &r1, TRUE);
    // A null rectangle validates the whole client area, which withdraws the WM_PAINT that was due.
    ValidateRect(top, nullptr);
    EXPECT_EQ(PumpUntilIdle(), 0);
}

TEST_F(UserPaint, PostedMessagesComeBeforePaints) {
    const HWND top = Top(RECT{0, 0, 50, 50});
    PumpUntilIdle();
    WindowLog().Clear();
    // Invalidated before the post on purpose: the order below must come from the kind of message,
    // not from the time of the call. WM_PAINT is generated once no posted message is waiting.
    InvalidateRect(top, nullptr, FALSE);
    PostMessageW(top, WM_USER, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(WindowLog().Numbers(top, {WM_USER, WM_PAINT}), (std::vector<UINT>{WM_USER, WM_PAINT}));
}

TEST_F(UserPaint, EraseAnswerDecidesFErase) {
    const HWND top = Top(RECT{0, 0, 50, 50});
    PumpUntilIdle();
    // A start value that is neither TRUE nor FALSE makes the first case fail if the paint handler
    // did not run.
    BOOL fErase = -1;
    WindowLog().Handlers[{top, WM_PAINT}] = [&](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        fErase = ps.fErase;
        EndPaint(h, &ps);
        return LRESULT(0);
    };
    struct TCase {
        BOOL Erase;
        bool Handled;  // WM_ERASEBKGND answered non-zero
        BOOL Expected;
        // How many WM_ERASEBKGND messages BeginPaint sends: none when the invalidation did not ask
        // for erasing.
        size_t EraseMessages;
    };
    // With erasing asked for, BeginPaint sends WM_ERASEBKGND. A non-zero answer means the
    // background is done and fErase is FALSE; zero leaves the job to the painter and fErase is
    // TRUE. Without the request no message goes out and fErase is FALSE, whatever the handler
    // would answer.
    for (const TCase& c : {TCase{TRUE, true, FALSE, 1}, TCase{TRUE, false, TRUE, 1}, TCase{FALSE, true, FALSE, 0}}) {
        WindowLog().Clear();
        WindowLog().Handlers[{top, WM_ERASEBKGND}] = [&](HWND, WPARAM, LPARAM) { return LRESULT(c.Handled); };
        InvalidateRect(top, nullptr, c.Erase);
        // UpdateWindow sends WM_PAINT directly, so fErase is set when it returns and no pump is
        // needed.
        UpdateWindow(top);
        EXPECT_EQ(fErase, c.Expected);
        EXPECT_EQ(WindowLog().Of(top, {WM_ERASEBKGND}).size(), c.EraseMessages);
    }
}

TEST_F(UserPaint, HidingOrMovingAChildRepaintsWhatItUncovered) {
    const HWND top = Top(RECT{0, 0, 120, 120});
    const HWND child = MakeChild(top, RECT{10, 10, 50, 50});
    PaintsIn(top, kGreen);
    PaintsIn(child, kRed);
    PumpUntilIdle();
    ASSERT_EQ(ClientPixel(top, 20, 20), kRed);
    // The zero size is ignored because of SWP_NOSIZE. The child leaves (10, 10) - (50, 50), which
    // the parent must now paint, and its own red has to appear at the new place.
    SetWindowPos(child, nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpUntilIdle();
    EXPECT_EQ(ClientPixel(top, 20, 20), kGreen);
    EXPECT_EQ(ClientPixel(top, 70, 70), kRed);
    // Hiding uncovers the child's whole area, so the parent's green has to replace the red at (70,
    // 70).
    ShowWindow(child, SW_HIDE);
    PumpUntilIdle();
    EXPECT_EQ(ClientPixel(top, 70, 70), kGreen);
}

TEST_F(UserPaint, GrowingKeepsPixelsAndPaintsOnlyTheNewPartUnlessTheClassRedraws) {
    struct TCase {
        UINT ClassStyle;
        // Bounding box of the update region right after the window grew from 100 to 150 in width.
        RECT Expected;
    };
    // The height stays 80. CS_VREDRAW therefore has no effect and the new strip from x = 100 to
    // 150 is invalid, while CS_HREDRAW reacts to the width and invalidates everything from x = 0.
    for (const TCase& c : {TCase{0, RECT{100, 0, 150, 80}}, TCase{CS_HREDRAW, RECT{0, 0, 150, 80}},
                           TCase{CS_VREDRAW, RECT{100, 0, 150, 80}}}) {
        const HWND top = Top(RECT{0, 0, 100, 80}, WS_POPUP | WS_VISIBLE, c.ClassStyle);
        PumpUntilIdle();
        SetWindowPos(top, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const HRGN region = CreateRectRgn(0, 0, 0, 0);
        // Read before the pump, which would paint the area and leave the region empty.
        GetUpdateRgn(top, region, FALSE);
        RECT box;
        GetRgnBox(region, &box);
        DeleteObject(region);
        EXPECT_TRUE(Same(box, c.Expected)) << c.ClassStyle;
        EXPECT_EQ(ClientPixel(top, 50, 40), kWhite);  // the old pixels stay
        PumpUntilIdle();
        // The strip gets its white when the pump erases it with the class brush.
        EXPECT_EQ(ClientPixel(top, 120, 40), kWhite);
        DestroyWindow(top);
    }
}

TEST_F(UserPaint, RedrawOffStopsPaintingUntilTurnedOn) {
    const HWND top = Top(RECT{0, 0, 50, 50});
    PumpUntilIdle();
    WindowLog().Clear();
    SendMessageW(top, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(top, nullptr, TRUE);
    // The invalidation made while redrawing is off must not produce a paint message.
    EXPECT_EQ(PumpUntilIdle(), 0);
    SendMessageW(top, WM_SETREDRAW, TRUE, 0);
    // Turning redraw on is not relied on to invalidate anything, so the test asks again. However
    // much of the earlier request is remembered, the two must end in one paint.
    InvalidateRect(top, nullptr, TRUE);
    PumpUntilIdle();
    EXPECT_EQ(WindowLog().Numbers(top, {WM_PAINT}).size(), 1u);
}

TEST_F(UserPaint, RedrawWindowFlags) {
    const HWND top = Top(RECT{0, 0, 100, 100});
    const HWND child = MakeChild(top, RECT{10, 10, 40, 40});
    PumpUntilIdle();
    struct TCase {
        UINT Flags;
        std::vector<HWND> Painted;  // WM_PAINT receivers, in order
        // Number of WM_NCPAINT messages for parent and child together.
        size_t NcPaints;
    };
    // Without RDW_NOCHILDREN the request reaches the child as well, since the parent does not clip
    // children. RDW_FRAME adds a frame paint for each of the two windows, hence 2; a plain
    // invalidation of the client area sends none.
    const TCase cases[] = {
            {RDW_INVALIDATE | RDW_UPDATENOW, {top, child}, 0},
            {RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW, {top}, 0},
            {RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW, {top, child}, 2},
            {RDW_INTERNALPAINT, {top, child}, 0},  // delivered by the loop with nothing invalid
            {RDW_INTERNALPAINT | RDW_NOCHILDREN, {top}, 0},
            {RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW, {top, child}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flags);
        WindowLog().Clear();
        // With neither a rectangle nor a region given, the whole client area is meant.
        RedrawWindow(top, nullptr, nullptr, c.Flags);
        if (c.Flags & RDW_ERASENOW) {
            // RDW_ERASENOW erases both windows before the call returns but leaves their WM_PAINT
            // to the loop, so this has to be checked before pumping.
            EXPECT_EQ(WindowLog().Of(nullptr, {WM_ERASEBKGND}).size(), 2u);
            EXPECT_EQ(WindowLog().Of(nullptr, {WM_PAINT}).size(), 0u);
        }
        // Cases with RDW_UPDATENOW have painted already and gain nothing here. The others get
        // their paints now, which also leaves the windows valid for the next case.
        PumpUntilIdle();
        std::vector<HWND> painted;
        for (const auto& m : WindowLog().Of(nullptr, {WM_PAINT})) painted.push_back(m.Hwnd);
        EXPECT_EQ(painted, c.Painted);
        EXPECT_EQ(WindowLog().Of(nullptr, {WM_NCPAINT}).size(), c.NcPaints);
    }
}

TEST_F(UserPaint, FramePaintsThroughTheWindowDCAndPaintStaysInTheClientArea) {
    // Set for any window because the message arrives while the window is being made, before its
    // handle is known here. The 60 x 50 window keeps a 50 x 40 client area that starts at window
    // (5, 5).
    WindowLog().AnyWindow[WM_NCCALCSIZE] = [](HWND, WPARAM, LPARAM lParam) {
        InflateRect(&reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0], -5, -5);
        return LRESULT(0);
    };
    const HWND top = Top(RECT{100, 100, 160, 150});
    WindowLog().Handlers[{top, WM_NCPAINT}] = [](HWND h, WPARAM, LPARAM) {
        // A window DC has its origin at the window's corner and includes the frame. This fill
        // covers the client area too, but the frame is painted first and the later steps draw over
        // it.
        const HDC hdc = GetWindowDC(h);
        RECT all{0, 0, 60, 50};
        const HBRUSH brush = CreateSolidBrush(kBlue);
        FillRect(hdc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(h, hdc);
        return LRESULT(0);
    };
    PaintsIn(top, kGreen);
    WindowLog().Handlers[{top, WM_ERASEBKGND}] = [](HWND, WPARAM wParam, LPARAM) {
        RECT all{-10, -10, 100, 100};  // the paint DC keeps to the client area
        FillRect(reinterpret_cast<HDC>(wParam), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Erasing comes after the frame paint, so black leaking out of the client area would show
        // up in the blue frame checked below.
        return LRESULT(1);
    };
    PumpUntilIdle();
    EXPECT_EQ(ClientPixel(top, -5, -5), kBlue);  // window (0, 0)
    EXPECT_EQ(ClientPixel(top, -1, 20), kBlue);
    EXPECT_EQ(ClientPixel(top, 0, 0), kGreen);
    // The last client pixel of the 50 x 40 area; one column further right the frame begins.
    EXPECT_EQ(ClientPixel(top, 49, 39), kGreen);
    EXPECT_EQ(ClientPixel(top, 50, 39), kBlue);
    // Client (55, 45) is window (60, 50), one pixel past the last one in both directions.
    EXPECT_EQ(ClientPixel(top, 55, 45), CLR_INVALID);  // outside the image
}

TEST_F(UserPaint, InvalidationFromAnotherThreadReachesTheWindowsThread) {
    const HWND top = Top(RECT{0, 0, 80, 80});
    PumpUntilIdle();
    std::vector<RECT> painted;
    WindowLog().Handlers[{top, WM_PAINT}] = [&](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted.push_back(ps.rcPaint);
        EndPaint(h, &ps);
        return LRESULT(0);
    };
    // Joining before the pump makes sure the invalidation is complete, so the test does not depend
    // on how the threads are scheduled.
    std::thread([top] {
        const RECT r{5, 6, 7, 8};
        EXPECT_TRUE(InvalidateRect(top, &r, FALSE));
    }).join();
    PumpUntilIdle();
    ASSERT_EQ(painted.size(), 1u);
    // The rectangle comes through unchanged, and the owner's thread runs the paint when it pumps.
    EXPECT_TRUE(Same(painted[0], RECT{5, 6, 7, 8}));
}

TEST_F(UserPaint, XorLineTwiceOnTheScreenLeavesPixelsAndBitBltReadsThemBack) {
    const HWND top = Top(RECT{100, 50, 300, 150});
    PaintsIn(top, RGB(10, 120, 200));
    PumpUntilIdle();
    const HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    // R2_NOT inverts the pixels under the pen and ignores the pen colour, so drawing the same line
    // again restores them.
    SetROP2(screen, R2_NOT);
    auto line = [&] {
        MoveToEx(screen, 120, 100, nullptr);  // screen coordinates: client (20, 50)
        LineTo(screen, 280, 100);
    };
    line();
    // Each channel is inverted: 255 - 10 = 245, 255 - 120 = 135, 255 - 200 = 55.
    EXPECT_EQ(ClientPixel(top, 100, 50), RGB(245, 135, 55));
    EXPECT_EQ(ClientPixel(top, 100, 49), RGB(10, 120, 200));
    line();
    EXPECT_EQ(ClientPixel(top, 100, 50), RGB(10, 120, 200));

    const HDC memory = CreateCompatibleDC(screen);
    // Made to match the screen, not the memory DC: a new memory DC holds a monochrome bitmap, and
    // a bitmap made to match that would lose the colours.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    // Screen (150, 70) is client (50, 20), inside the window and away from the line.
    EXPECT_TRUE(BitBlt(memory, 0, 0, 4, 4, screen, 150, 70, SRCCOPY));
    EXPECT_EQ(GetPixel(memory, 1, 1), RGB(10, 120, 200));
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(WindowFromDC(screen), nullptr);
}

TEST_F(UserPaint, WindowDCsClipToTheWindowAndItsChildrenAsAsked) {
    const HWND top = Top(RECT{0, 0, 100, 100});
    const HWND child = MakeChild(top, RECT{50, 0, 100, 100}, WS_CHILD | WS_VISIBLE, 0, WhiteBrush());
    PumpUntilIdle();
    struct TCase {
        DWORD Flags;
        // Colour expected at the child's (10, 10), which is (60, 10) in the parent, after the
        // parent's DC was filled red.
        COLORREF InChild;
    };
    for (const TCase& c : {TCase{DCX_CACHE, kRed}, TCase{DCX_CACHE | DCX_CLIPCHILDREN, kWhite}}) {
        const HDC hdc = GetDCEx(top, nullptr, c.Flags);
        EXPECT_EQ(WindowFromDC(hdc), top);
        const HBRUSH brush = CreateSolidBrush(kRed);
        // Larger than the window on every side, so the DC's clipping decides where the red ends.
        RECT all{-50, -50, 500, 500};
        FillRect(hdc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(top, hdc);
        EXPECT_EQ(ClientPixel(top, 10, 10), kRed);
        EXPECT_EQ(ClientPixel(child, 10, 10), c.InChild);
        // Erasing brings parent and child back to white. Without it the child would still be red
        // from the first case when the second expects white.
        InvalidateRect(top, nullptr, TRUE);
        PumpUntilIdle();
    }
    // A child's DC starts at its own client origin.
    const HDC hdc = GetDC(child);
    // The child starts at x = 50, so its (0, 0) is the parent's (50, 0).
    SetPixel(hdc, 0, 0, kBlue);
    ReleaseDC(child, hdc);
    EXPECT_EQ(ClientPixel(top, 50, 0), kBlue);
}

TEST_F(UserPaint, OwnDCKeepsItsAttributesAndIsNotFreedByRelease) {
    const HWND top = Top(RECT{0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, CS_OWNDC);
    PumpUntilIdle();
    const HDC first = GetDC(top);
    SetTextColor(first, kBlue);
    // The release succeeds, yet the DC stays with the window, as the same handle and text colour
    // below show. A DC from the common cache would come back with default attributes.
    EXPECT_EQ(ReleaseDC(top, first), 1);
    const HDC second = GetDC(top);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetTextColor(second), kBlue);
    ReleaseDC(top, second);
    PAINTSTRUCT ps;
    InvalidateRect(top, nullptr, FALSE);
    // Painting uses the window's own DC as well, not a separate one.
    EXPECT_EQ(BeginPaint(top, &ps), first);
    EndPaint(top, &ps);
}

TEST_F(UserPaint, ClassDCIsSharedAndFollowsTheLastWindowThatAskedForIt) {
    const HWND first = Top(RECT{0, 0, 20, 20}, WS_POPUP | WS_VISIBLE, CS_CLASSDC);
    const HWND second = Top(RECT{0, 0, 20, 20}, WS_POPUP | WS_VISIBLE, CS_CLASSDC);
    PumpUntilIdle();
    const HDC a = GetDC(first);
    ReleaseDC(first, a);
    const HDC b = GetDC(second);
    // Both windows belong to one class, so the second request returns the same DC, now attached to
    // the second window.
    EXPECT_EQ(a, b);
    EXPECT_EQ(WindowFromDC(b), second);
    SetPixel(b, 3, 3, kRed);
    ReleaseDC(second, b);
    EXPECT_EQ(ClientPixel(second, 3, 3), kRed);
    // Both windows lie at the same place on the screen, but each has its own image, so the pixel
    // must appear in the second one alone.
    EXPECT_EQ(ClientPixel(first, 3, 3), kWhite);
    DestroyWindow(first);
    EXPECT_EQ(GetDC(second), b);  // still there for the class's other window
    ReleaseDC(second, b);
}

TEST_F(UserPaint, GetDCExCombinesAScreenRegionWithTheVisibleRegion) {
    const HWND top = Top(RECT{200, 100, 260, 160});
    PumpUntilIdle();
    struct TCase {
        DWORD Flag;
        COLORREF Inside, Outside;
    };
    for (const TCase& c : {TCase{DCX_INTERSECTRGN, kRed, kWhite}, TCase{DCX_EXCLUDERGN, kWhite, kRed}}) {
        // The region is in screen coordinates while the fill below uses client coordinates; the
        // window's position (200, 100) is the difference.
        const HRGN region = CreateRectRgn(210, 110, 220, 120);     // screen: client (10, 10) - (20, 20)
        const HDC hdc = GetDCEx(top, region, c.Flag | DCX_CACHE);  // the region is the DC's now
        RECT all{0, 0, 60, 60};
        const HBRUSH brush = CreateSolidBrush(kRed);
        FillRect(hdc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(top, hdc);
        // (15, 15) lies inside the region and (25, 15) just right of it, so the two flags must
        // give opposite colours at these points.
        EXPECT_EQ(ClientPixel(top, 15, 15), c.Inside);
        EXPECT_EQ(ClientPixel(top, 25, 15), c.Outside);
        EXPECT_FALSE(DeleteObject(region));  // freed with the DC
        // Erases and paints at once, so the next case starts from white without a pump.
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

TEST_F(UserPaint, ScrollWindowMovesPixelsAndInvalidatesWhatItUncovered) {
    const HWND top = Top(RECT{0, 0, 40, 40});
    PumpUntilIdle();
    // Row y gets colour y.
    const HDC hdc = GetDC(top);
    // The red value names the row a pixel came from, so a later read tells how far it moved.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) SetPixel(hdc, x, y, RGB(y, 0, 0));
    ReleaseDC(top, hdc);
    const HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT box;
    // Scrolling up by 10 moves row 10 to row 0 and row 39 to row 29. Rows 30 to 39 are uncovered,
    // one rectangle and so a SIMPLEREGION.
    EXPECT_EQ(ScrollWindowEx(top, 0, -10, nullptr, nullptr, update, &box, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(ClientPixel(top, 5, 0), RGB(10, 0, 0));
    EXPECT_EQ(ClientPixel(top, 5, 29), RGB(39, 0, 0));
    EXPECT_TRUE(Same(box, RECT{0, 30, 40, 40}));
    RECT pending;
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    // SW_INVALIDATE added the uncovered strip to the update region. Nothing pumps here, so it is
    // still pending.
    EXPECT_TRUE(Same(pending, box));

    // Within a scroll rectangle, clipped to it: rows outside stay.
    const RECT part{0, 10, 40, 20};
    // After the first scroll row y holds colour y + 10, so row 10 holds 20 and moves to row 15.
    // Row 15 would move to row 20, but the clip rectangle ends there. Rows 10 to 14 are uncovered
    // and merely reported, since no flag asks to invalidate them.
    ScrollWindowEx(top, 0, 5, &part, &part, update, &box, 0);
    EXPECT_EQ(ClientPixel(top, 5, 15), RGB(20, 0, 0));  // was at row 10
    EXPECT_EQ(ClientPixel(top, 5, 20), RGB(30, 0, 0));  // untouched
    EXPECT_TRUE(Same(box, RECT{0, 10, 40, 15}));
    DeleteObject(update);
}

TEST_F(UserPaint, ScrollChildrenMovesThem) {
    const HWND top = Top(RECT{0, 0, 100, 100});
    const HWND child = MakeChild(top, RECT{10, 10, 30, 30});
    PumpUntilIdle();
    // Without a scroll rectangle the children move along: (10, 10) becomes (15, 17). The parent
    // sits at the screen origin, so the screen coordinates read below are the same numbers.
    ScrollWindow(top, 5, 7, nullptr, nullptr);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 17);
}

TEST_F(UserPaint, LockedWindowDrawsNothingAndRepaintsWhenUnlocked) {
    const HWND top = Top(RECT{0, 0, 50, 50});
    PaintsIn(top, kGreen);
    PumpUntilIdle();
    EXPECT_TRUE(LockWindowUpdate(top));
    // One window can be locked at a time, so a second lock is refused while the first holds.
    EXPECT_FALSE(LockWindowUpdate(Top(RECT{0, 0, 10, 10})));
    const HDC hdc = GetDC(top);
    // The DC is handed out, but drawing through it has no effect while the window is locked.
    SetPixel(hdc, 1, 1, kRed);
    ReleaseDC(top, hdc);
    EXPECT_EQ(ClientPixel(top, 1, 1), kGreen);
    WindowLog().Clear();
    // Null unlocks. The drawing attempted during the lock leaves the window in need of a repaint,
    // which the next pump delivers.
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    PumpUntilIdle();
    EXPECT_EQ(WindowLog().Numbers(top, {WM_PAINT}).size(), 1u);
}

TEST_F(UserPaint, ChangedPixelsArePresentedOncePerIdle) {
    const HWND top = Top(RECT{0, 0, 50, 50});
    PumpUntilIdle();
    // Taken as a base because the count after the first show is not fixed by this test.
    const int shown = platform::headless::PresentCount(top);
    EXPECT_GT(shown, 0);
    PumpUntilIdle();
    EXPECT_EQ(platform::headless::PresentCount(top), shown);  // nothing changed
    InvalidateRect(top, nullptr, TRUE);
    PumpUntilIdle();
    EXPECT_EQ(platform::headless::PresentCount(top), shown + 1);
    const std::string png = ::testing::TempDir() + "user_paint_present.png";
    EXPECT_TRUE(platform::headless::SaveWindowPng(top, png));
    // Removing the file succeeds only if it exists, so this also proves that the picture was
    // written.
    EXPECT_EQ(std::remove(png.c_str()), 0);
}

TEST_F(UserPaint, BadHandlesAndWindowsDestroyedWhilePaintingOrHoldingDCs) {
    const HWND top = Top(RECT{0, 0, 50, 50});
    const HWND child = MakeChild(top, RECT{0, 0, 10, 10});
    PumpUntilIdle();
    // Counted once the windows have settled, so that a later difference comes from the DCs and
    // paints below.
    const size_t objects = platform::gdi::LiveObjectCount();
    GetDC(top);  // never released
    GetDC(child);
    WindowLog().Handlers[{top, WM_PAINT}] = [](HWND h, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        // The window dies between BeginPaint and EndPaint, with the paint DC still out. EndPaint
        // must cope with a handle that is no longer a window.
        DestroyWindow(h);
        EndPaint(h, &ps);
        return LRESULT(0);
    };
    InvalidateRect(top, nullptr, TRUE);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(top));
    // The two DCs that were not released and the paint DC must have been freed with their windows.
    EXPECT_EQ(platform::gdi::LiveObjectCount(), objects);

    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(top, &ps), nullptr);
    EXPECT_FALSE(EndPaint(top, &ps));
    EXPECT_FALSE(InvalidateRect(top, nullptr, TRUE));
    EXPECT_FALSE(UpdateWindow(top));
    EXPECT_EQ(GetDC(top), nullptr);
    EXPECT_EQ(ReleaseDC(top, reinterpret_cast<HDC>(intptr_t(0x1234))), 0);
    // ERROR is the region code for failure, so a dead window is told apart from an empty uncovered
    // area.
    EXPECT_EQ(ScrollWindowEx(top, 1, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
}

}  // namespace
}  // namespace vlx::testing
