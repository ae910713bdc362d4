// The control base class: bounds and their scaling flags, alignment swaps,
// scaling, text through the text messages, colour inheritance.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"

namespace vlx::testing {
namespace {

// Drives TControl directly, mostly without an owner or a window, by calling a setter or Perform
// and reading the fields back. Text and colour are tested through messages: WM_GETTEXT fills a
// caller's buffer, a changed caption passes through WindowProc, and a parent's colour arrives as
// FM_PARENTCOLORCHANGED. Fields such as ScalingFlags and Align are preset by plain assignment, so
// that the setter called next is the only change under test.
TEST(FrameworkControl, SettingABoundToItsOwnValueStillMarksItsScalingFlag) {
    TControl control(nullptr);
    control.SetBounds(10, 20, 30, 40);
    // Zeroed so that flags left by SetBounds can't be mistaken for the one SetLeft sets.
    control.ScalingFlags = 0;
    control.SetLeft(10);
    EXPECT_EQ(control.ScalingFlags, sfLeft);
    // The height is already 40, and its flag is added to sfLeft rather than replacing it.
    control.SetHeight(40);
    EXPECT_EQ(control.ScalingFlags, sfLeft | sfHeight);
    EXPECT_EQ(control.GetBoundsRect().right, 40);
}

TEST(FrameworkControl, ChangingAlignSwapsTheSizeOnlyBetweenHorizontalAndVerticalSides) {
    struct TCase {
        TAlign From, To;
        bool Swapped;
    };
    const TCase cases[] = {{alTop, alLeft, true},   {alRight, alBottom, true}, {alTop, alBottom, false},
                           {alNone, alLeft, false}, {alTop, alClient, false},  {alLeft, alRight, false}};
    for (const TCase& c : cases) {
        TControl control(nullptr);
        control.Align = c.From;
        control.SetSize(30, 10);
        control.SetAlign(c.To);
        // From alTop to alLeft a control of 30 x 10 becomes 10 x 30, so its width reads 10.
        EXPECT_EQ(control.Width, c.Swapped ? 10 : 30) << int(c.From) << "->" << int(c.To);
    }
    TControl kept(nullptr);
    kept.Align = alTop;
    kept.SetSize(30, 10);
    // With this state bit set, the same change from alTop to alLeft that swapped above keeps the
    // width at 30.
    kept.ControlState |= cstKeepSizeOnAlign;
    kept.SetAlign(alLeft);
    EXPECT_EQ(kept.Width, 30);
}

TEST(FrameworkControl, ChangeScaleScalesTheRightEdgeAndClearsTheFlags) {
    TControl control(nullptr);
    control.SetBounds(10, 5, 30, 7);
    // The edges are scaled, not the size: left 10 becomes 20, right 40 becomes 80, and the width
    // is what lies between them.
    control.ChangeScale(2, 1);
    EXPECT_EQ(control.Left, 20);
    EXPECT_EQ(control.Width, 60);  // 2 * 40 - 20
    EXPECT_EQ(control.Top, 10);
    EXPECT_EQ(control.Height, 14);
    EXPECT_EQ(control.ScalingFlags, 0);
    // A fixed width is left out of the scaling: halving moves left from 20 to 10, but the width
    // stays 60.
    control.ControlStyle |= csFixedWidth;
    control.ChangeScale(1, 2);
    EXPECT_EQ(control.Left, 10);
    EXPECT_EQ(control.Width, 60);
}

TEST(FrameworkControl, TextMessagesCopyWhatFitsAndNothingIntoNoRoom) {
    TControl control(nullptr);
    control.Text = "Hello";
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // The count of 4 includes the terminating zero, so three letters fit, and the result counts
    // only those letters.
    EXPECT_EQ(control.Perform(WM_GETTEXT, 4, LPARAM(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer), u"Hel");
    EXPECT_EQ(control.Perform(WM_GETTEXTLENGTH), 5);
    // A buffer of no characters takes nothing at all.
    buffer[0] = u'x';
    EXPECT_EQ(control.Perform(WM_GETTEXT, 0, LPARAM(buffer)), 0);
    EXPECT_EQ(buffer[0], u'x');
    control.Text.clear();
    // With room for a character, empty text still writes its terminator, unlike the call with no
    // room above.
    EXPECT_EQ(control.Perform(WM_GETTEXT, 4, LPARAM(buffer)), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(FrameworkControl, AnUnchangedCaptionSendsNothing) {
    TControl control(nullptr);
    control.SetCaption("Größe");
    std::vector<uint32_t> seen;
    auto old = control.WindowProc;
    control.WindowProc = [&](TMessage& m) {
        seen.push_back(m.Msg);
        // Passing the message on to the former procedure keeps the caption change working while it
        // is recorded.
        old(m);
    };
    control.SetCaption("Größe");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), uint32_t(WM_SETTEXT)), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), FM_TEXTCHANGED), 0);
    control.SetCaption("Größer");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), uint32_t(WM_SETTEXT)), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), FM_TEXTCHANGED), 1);
    EXPECT_EQ(control.GetCaption(), "Größer");
}

TEST(FrameworkControl, AMegabyteCaptionGoesThroughTheTextMessages) {
    TControl control(nullptr);
    std::string big(1 << 20, 'a');
    control.SetCaption(big);
    EXPECT_EQ(control.GetCaption().size(), big.size());
    // Each 'a' is one byte in UTF-8 and one unit in UTF-16, so the two sizes must agree.
    EXPECT_TRUE(control.GetWideText().size() == big.size());
}

TEST(FrameworkControl, ParentColorFollowsTheParentUntilAColourIsSet) {
    TWinControl parent(nullptr);
    parent.SetColor(0x123456);
    auto* child = new TControl(nullptr);
    child->SetParent(&parent);
    EXPECT_EQ(child->Color, 0x123456);
    EXPECT_TRUE(child->ParentColor);
    parent.SetColor(0x654321);  // broadcast to the children
    EXPECT_EQ(child->Color, 0x654321);
    child->SetColor(0xFF);
    EXPECT_FALSE(child->ParentColor);
    // Delivered by hand, the message is ignored because SetColor has switched ParentColor off.
    child->Perform(FM_PARENTCOLORCHANGED, 1, 0xABCDEF);
    EXPECT_EQ(child->Color, 0xFF);
    // Following again takes the parent's present colour at once, not the one from the ignored
    // message.
    child->SetParentColor(true);
    EXPECT_EQ(child->Color, 0x654321);
    child->Perform(FM_PARENTCOLORCHANGED, 1, 0xABCDEF);
    EXPECT_EQ(child->Color, 0xABCDEF);
    EXPECT_TRUE(child->ParentColor);
}

TEST(FrameworkControl, OwnerFormIsNilWithoutAForm) {
    THostScope scope;
    TComponent owner(nullptr);
    auto* control = new TControl(&owner);
    EXPECT_EQ(control->OwnerForm(), nullptr);
    TTestForm form(nullptr);
    scope.Host.Form = &form;
    auto* onForm = new TControl(&form);
    EXPECT_EQ(onForm->OwnerForm(), &form);
}

}  // namespace
}  // namespace vlx::testing
