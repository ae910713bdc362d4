// Panels, images, bevels and speed buttons, painted on the headless display
// and read back pixel by pixel.

#include <gtest/gtest.h>

#include "graphics/pictures/bitmaps.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/ext_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Puts each control on a white form of 400 x 400 inside a host window, changes its properties and
// checks both the computed rectangles and the pixels that result. Pixels are read in the form's
// coordinates, so a panel placed at 10, 10 has its outer edge at pixel 10. Painting is pending
// until the message queue has been pumped, which At and Extent do before they read. Rectangles are
// compared as "left,top,right,bottom" text, so a failed check shows all four edges.
std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A white form in a host window, without an application object.
class ExtControls : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer is parked well outside the form's 400 x 400, so no control starts out under
        // the mouse.
        hl::MouseMove(1900, 1060);
        host = MakeHostWindow(0, 0, 400, 400);
        form = new TTestForm(nullptr);
        form->SetColor(kWhite);
        form->SetBounds(0, 0, 400, 400);
        form->SetParentWindow(host);
        scope.Host.Form = form;
    }
    void TearDown() override {
        // The form goes before its host, because destroying the host window would take the form's
        // child window with it while the form object still existed.
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    COLORREF At(int x, int y) {
        hl::PumpUntilIdle();
        return Pixel(form, x, y);
    }
    // The bounding box of the pixels of a colour (or, with differ, of any
    // other colour) in a rectangle of the form.
    RECT Extent(RECT area, COLORREF colour, bool differ = false) {
        hl::PumpUntilIdle();
        // The box starts inside out, so the first match sets all four edges. Without a match left
        // stays greater than right, which callers catch with ASSERT_LT.
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if ((Pixel(form, x, y) == colour) != differ) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // Right and bottom are exclusive: a single match at x = 5 gives left 5 and
                    // right 6, a width of 1.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    THostScope scope;
    HWND host = nullptr;
    TTestForm* form = nullptr;
};

TEST_F(ExtControls, APanelsBevelsAndBorderPlaceItsClientChildInside) {
    auto* panel = CreateChildControl<TPanel>(form);
    panel->SetBounds(10, 10, 100, 60);
    panel->SetBevelOuter(bvRaised);
    panel->SetBorderWidth(2);
    panel->SetBevelInner(bvLowered);
    auto* child = CreateChildControl<TBlock>(panel);
    child->SetAlign(alClient);
    // Each side loses 1 for the outer bevel, 2 for the border and 1 for the inner bevel, so 100 x
    // 60 leaves 4,4,96,56.
    EXPECT_EQ(Str(child->GetBoundsRect()), "4,4,96,56");
    child->Hide();
    // Raised outside: highlight on the top left, shadow on the bottom right;
    // lowered inside, one border pixel of the panel's colour between.
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(At(10, 40), light);
    EXPECT_EQ(At(109, 40), dark);
    // The inner bevel's first column is 10 + 1 + 2 = 13, and its last is 110 - 4 = 106.
    EXPECT_EQ(At(13, 40), dark);
    EXPECT_EQ(At(106, 40), light);
    EXPECT_EQ(At(11, 40), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ExtControls, APanelCaptionWithTabsIsCentredBothWays) {
    auto* panel = CreateChildControl<TPanel>(form);
    panel->SetBounds(20, 20, 200, 80);
    panel->Font->SetColor(0x0000FF);
    panel->SetCaption("ab\tcd");
    // The area is inset by 2 on each side to keep the panel's bevel out of the box. Anything that
    // isn't the face colour counts, whatever shade the letters' pixels have.
    const RECT text = Extent(RECT{22, 22, 218, 98}, GetSysColor(COLOR_BTNFACE), true);
    ASSERT_LT(text.left, text.right);
    // Expanded: wider than the letters alone with a space.
    EXPECT_GT(text.right - text.left, 40);
    // The panel's middle is 20 + 200 / 2 = 120 across and 20 + 80 / 2 = 60 down; the tolerance
    // leaves room for the shapes of the letters.
    EXPECT_NEAR((text.left + text.right) / 2.0, 120, 3);
    EXPECT_NEAR((text.top + text.bottom) / 2.0, 60, 4);
}

TEST_F(ExtControls, AnImageIsCentredOrStretchedAndKeepsThePicturesFormat) {
    auto* image = CreateChildControl<TImage>(form);
    image->SetBounds(0, 0, 200, 200);
    TBitmap bitmap;
    bitmap.SetSize(100, 50);
    RECT all{0, 0, 100, 50};
    bitmap.GetCanvas()->Brush->SetColor(0x00FF00);
    bitmap.GetCanvas()->FillRect(all);
    image->Picture->SetGraphic(&bitmap);
    image->SetCenter(true);
    // The margins are (200 - 100) / 2 = 50 and (200 - 50) / 2 = 75.
    EXPECT_EQ(Str(image->DestRect()), "50,75,150,125");
    // Smaller than the control and not stretched: not opaque.
    EXPECT_FALSE(image->ControlStyle & csOpaque);
    EXPECT_EQ(At(50, 75), RGB(0, 255, 0));
    // One pixel left of the picture the form's white must show through.
    EXPECT_EQ(At(49, 75), RGB(255, 255, 255));

    auto* picture = dynamic_cast<TBitmap*>(image->Picture->Graphic);
    ASSERT_NE(picture, nullptr);
    // Noted before the stretched painting, so that the comparison afterwards can reveal a change
    // to the stored picture.
    const TPixelFormat format = picture->GetPixelFormat();
    image->SetStretch(true);
    EXPECT_EQ(Str(image->DestRect()), "0,0,200,200");
    EXPECT_TRUE(image->ControlStyle & csOpaque);
    EXPECT_EQ(At(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(At(198, 198), RGB(0, 255, 0));
    // The resampling worked on a copy.
    EXPECT_EQ(picture->GetPixelFormat(), format);
    EXPECT_EQ(picture->GetWidth(), 100);
}

TEST_F(ExtControls, BevelsDrawTheirShapes) {
    auto* bevel = CreateChildControl<TBevel>(form);
    bevel->SetBounds(10, 10, 80, 20);
    bevel->SetShape(bsTopLine);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    // The line is two rows thick, dark at 10 and light at 11, and row 12 is the form again.
    EXPECT_EQ(At(40, 10), dark);
    EXPECT_EQ(At(40, 11), light);
    EXPECT_EQ(At(40, 12), RGB(255, 255, 255));
    bevel->SetShape(bsBox);
    // The box covers 80 x 20 from 10, 10, so its last column is 89 and its last row 29.
    EXPECT_EQ(At(10, 20), dark);   // left
    EXPECT_EQ(At(89, 20), light);  // right
    EXPECT_EQ(At(40, 29), light);  // bottom
}

// A speed button's clicks.
struct TClicks : TObject {
    int Count = 0;
    void Clicked(TObject*) { ++Count; }
};

TEST_F(ExtControls, ASpeedButtonClicksOnReleaseInsideAndALatchedOneStaysDown) {
    auto* button = CreateChildControl<TSpeedButton>(form);
    button->SetBounds(20, 20, 40, 30);
    TClicks clicks;
    // The handler is a pair of member pointer and object, so clicks has to exist for as long as
    // the button may fire.
    button->OnClick = {static_cast<TNotifyMethod::TCode>(&TClicks::Clicked), &clicks};
    struct TCase {
        int X, Y;
        bool Clicked;
    };
    // The bottom edge counts as inside, the right edge does not.
    for (TCase c : {TCase{10, 10, true}, TCase{10, 30, true}, TCase{40, 10, false}, TCase{60, 60, false}}) {
        // The counter runs on through the cases, so each one checks only its own increase.
        const int before = clicks.Count;
        hl::MouseMove(25, 25);
        hl::MouseDown();
        EXPECT_EQ(button->State, 1);
        // The case's coordinates are relative to the button at 20, 20. For {10, 30} the release is
        // at 30, 50, where y equals the height and still clicks; for {40, 10} x equals the width
        // and doesn't.
        hl::MouseMove(20 + c.X, 20 + c.Y);
        hl::MouseUp();
        EXPECT_EQ(clicks.Count - before, c.Clicked ? 1 : 0) << c.X << "," << c.Y;
        EXPECT_EQ(button->State, 0);
    }
    button->SetDown(true);
    hl::Click(30, 30);
    // A latched button returns to state 2 after the click, where an ordinary one returned to 0.
    EXPECT_EQ(button->State, 2);
    EXPECT_TRUE(button->Down);
}

TEST_F(ExtControls, AFlatSpeedButtonIsFramedOnlyUnderTheMouse) {
    auto* button = CreateChildControl<TSpeedButton>(form);
    button->SetBounds(20, 20, 40, 30);
    button->SetFlat(true);
    // The highlight colour may itself be white, so the form gets a colour against which the frame
    // can be told apart.
    form->SetColor(0x336699);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_NE(At(20, 35), light);
    // Enter and leave are sent by hand, so the parked pointer needn't move.
    button->Perform(FM_MOUSEENTER);
    EXPECT_TRUE(button->MouseInControl);
    EXPECT_EQ(At(20, 35), light);
    button->Perform(FM_MOUSELEAVE);
    EXPECT_NE(At(20, 35), light);
}

TEST_F(ExtControls, ADropDownArrowWithoutCaptionIsCentred) {
    auto* button = CreateChildControl<TSpeedButton>(form);
    button->SetBounds(20, 20, 41, 31);
    button->DropDownArrow = true;
    // The arrow is switched on by assigning the field, so the repaint is requested explicitly.
    button->Invalidate();
    const RECT arrow = Extent(RECT{22, 22, 59, 49}, GetSysColor(COLOR_BTNTEXT));
    ASSERT_LT(arrow.left, arrow.right);
    const int32_t a = ScaleByDPIToParity(7, true);
    EXPECT_EQ(arrow.right - arrow.left, a);
    // The height follows from rows that each lose one pixel at both ends: an arrow 7 wide has rows
    // of 7, 5, 3 and 1, which is 7 / 2 + 1 = 4.
    EXPECT_EQ(arrow.bottom - arrow.top, a / 2 + 1);
    // The button's middle is 20 + 41 / 2 = 40.5 across and 20 + 31 / 2 = 35.5 down.
    EXPECT_NEAR((arrow.left + arrow.right) / 2.0, 40.5, 1.5);
    EXPECT_NEAR((arrow.top + arrow.bottom) / 2.0, 35.5, 2.5);
}

}  // namespace
}  // namespace vlx::testing
